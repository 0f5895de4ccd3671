// The setters of TBaseTemplateFrm for the chart kit: axes, titles, foot,
// legend and series.
#include "platform/teechart/chart.h"
#include "ui/base_template_frm.h"

namespace {

// A font name from the template when the font has one; never a failure.
void SetFontName(TFont& font, const QVString& content) {
  // Replaces the name only when both the font's designed name and the template's content are
  // non-empty. A font left unnamed stays unnamed, and a missing entry keeps the designed name.
  if (!font.Name.empty() && !content.empty()) font.Name = content;
}

}  // namespace

// Maps the four axis names the chart kit uses to its axes; any other name gives null.
TChartAxis* TBaseTemplateFrm::FindChartAxis(TChart* chart, const std::string& axis) {
  if (axis == "TopAxis") return chart->TopAxis();
  if (axis == "BottomAxis") return chart->BottomAxis();
  if (axis == "LeftAxis") return chart->LeftAxis();
  if (axis == "RightAxis") return chart->RightAxis();
  return nullptr;
}

bool TBaseTemplateFrm::SetChartAxisStrings(const QVIniPlus& strings, TChart* chart, const std::string& axis_name) {
  TChartAxis* axis = FindChartAxis(chart, axis_name);
  // An unknown axis name answers false and changes nothing.
  if (axis == nullptr) return false;
  bool ok = SetChartFontCharset(axis->Title()->Font());
  TFont& title_font = *axis->Title()->Font();
  SetFontName(title_font, GetPropertyContent(strings, chart, axis_name + ".Title.Font.Name"));
  // Only a caption given at design time is localised. An empty template entry then counts as a
  // failure and leaves the designed caption in place.
  if (!axis->Title()->Caption().empty()) {
    const QVString caption = GetPropertyContent(strings, chart, axis_name + ".Title.Caption");
    if (caption.empty()) {
      ok = false;
    } else {
      axis->Title()->SetCaption(caption);
    }
  }
  // Label fonts never affect the result, because SetFontName cannot fail.
  TFont& labels = *axis->GetLabelsFont();
  SetFontName(labels, GetPropertyContent(strings, chart, axis_name + ".LabelsFont.Name"));
  return ok;
}

// Each step is written as step && ok, so a failure never skips the later steps. The result is
// false when any axis, text, charset or string list failed.
bool TBaseTemplateFrm::SetChartStrings(const QVIniPlus& strings, TChart* chart) {
  bool ok = true;
  for (const char* axis : {"TopAxis", "BottomAxis", "LeftAxis", "RightAxis"})
    ok = SetChartAxisStrings(strings, chart, axis) && ok;
  ok = SetTextProperty(strings, chart, "Hint") && ok;
  ok = SetTextProperty(strings, chart, "HelpKeyword") && ok;
  ok = SetChartFontCharset(chart->Foot()->Font()) && ok;
  ok = SetChartFontCharset(chart->Legend()->Font()) && ok;
  ok = SetChartFontCharset(chart->Title()->Font()) && ok;
  if (!chart->Foot()->Font()->Name.empty())
    SetFontName(*chart->Foot()->Font(), GetPropertyContent(strings, chart, "Foot.Font.Name"));
  // The kit's key is spelt so.
  if (!chart->Legend()->Font()->Name.empty())
    SetFontName(*chart->Legend()->Font(), GetPropertyContent(strings, chart, "Lengend.Font.Name"));
  if (!chart->Title()->Font()->Name.empty())
    SetFontName(*chart->Title()->Font(), GetPropertyContent(strings, chart, "Title.Font.Name"));
  // The foot and title lines are replaced from their Strings entries, and their results join ok
  // like the rest.
  ok = SetStringsProperty(strings, chart, "Foot.Text.Strings", chart->Foot()->Text()) && ok;
  ok = SetStringsProperty(strings, chart, "Title.Text.Strings", chart->Title()->Text()) && ok;
  return ok;
}

bool TBaseTemplateFrm::SetSeriesTitle(const QVIniPlus& strings, TChartSeries* series) {
  // A series without a designed title has nothing to localise and counts as a success.
  if (series->Title().empty()) return true;
  const QVString title = GetContent(GetSection(strings, series), "Title");
  // An empty template title is reported through Failed, whose answer becomes the result; the
  // designed title stays.
  if (title.empty()) return Failed(series, "Title");
  series->SetTitle(title);
  return true;
}

bool TBaseTemplateFrm::SetChartSeriesStrings(const QVIniPlus& strings, TChartSeries* series) {
  bool ok = SetSeriesTitle(strings, series);
  // The X and Y value lists are handled alike. The key is picked by comparing the list with
  // XValues, and a list with no designed name is passed over.
  for (TChartValueList* values : {series->XValues(), series->YValues()}) {
    if (values->Name.empty()) continue;
    const QVString name =
        GetPropertyContent(strings, series, values == series->XValues() ? "XValues.Name" : "YValues.Name");
    if (name.empty()) {
      ok = false;
    } else {
      values->Name = name;
    }
  }
  return ok;
}
