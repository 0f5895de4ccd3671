// Stand-in for the chart kit (TeeChart): the parts of a chart that carry
// text, and nothing that draws. No window of the module holds a chart; the
// window texts know how to localise one.
//
// A chart has four side axes and a depth axis (a TChartDepthAxis), a title
// and a foot (each a font and lines of text), a legend with its font; an
// axis has a title (font and caption) and the font of its labels. A series
// is a component with a title and two value lists, each with a name.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/font.h"
#include "platform/vcl/strings.h"
#include "platform/vcl/win_control.h"

class TChartAxisTitle : public TPersistent {
  KST_VCL_CLASS(TChartAxisTitle)
  TChartAxisTitle() = default;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  TFont* Font() { return &font_; }

 private:
  std::string caption_;
  TFont font_;
};

class TChartAxis : public TPersistent {
  KST_VCL_CLASS(TChartAxis)
  TChartAxis() = default;

  TChartAxisTitle* Title() { return &title_; }
  TFont* GetLabelsFont() { return &labels_font_; }

 private:
  TChartAxisTitle title_;
  TFont labels_font_;
};

class TChartDepthAxis : public TChartAxis {
  KST_VCL_CLASS(TChartDepthAxis)
  TChartDepthAxis() = default;
};

// The chart's title or foot.
class TChartTitle : public TPersistent {
  KST_VCL_CLASS(TChartTitle)
  TChartTitle() = default;

  TFont* Font() { return &font_; }
  TStrings* Text() { return &text_; }

 private:
  TFont font_;
  TStrings text_;
};

class TChartLegend : public TPersistent {
  KST_VCL_CLASS(TChartLegend)
  TChartLegend() = default;

  TFont* Font() { return &font_; }

 private:
  TFont font_;
};

class TChart : public TWinControl {
  KST_VCL_CLASS(TChart)
  explicit TChart(TComponent* AOwner) : TWinControl(AOwner) {}

  TChartAxis* TopAxis() { return &top_; }
  TChartAxis* BottomAxis() { return &bottom_; }
  TChartAxis* LeftAxis() { return &left_; }
  TChartAxis* RightAxis() { return &right_; }
  TChartDepthAxis* DepthAxis() { return &depth_; }
  TChartTitle* Title() { return &title_; }
  TChartTitle* Foot() { return &foot_; }
  TChartLegend* Legend() { return &legend_; }

 private:
  TChartAxis top_, bottom_, left_, right_;
  TChartDepthAxis depth_;
  TChartTitle title_, foot_;
  TChartLegend legend_;
};

class TChartValueList : public TPersistent {
  KST_VCL_CLASS(TChartValueList)
  TChartValueList() = default;

  std::string Name;
};

class TCustomChartSeries : public TComponent {
  KST_VCL_CLASS(TCustomChartSeries)
  explicit TCustomChartSeries(TComponent* AOwner) : TComponent(AOwner) {}

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

 private:
  std::string title_;
};

class TChartSeries : public TCustomChartSeries {
  KST_VCL_CLASS(TChartSeries)
  explicit TChartSeries(TComponent* AOwner) : TCustomChartSeries(AOwner) {}

  TChartValueList* XValues() { return &x_values_; }
  TChartValueList* YValues() { return &y_values_; }

 private:
  TChartValueList x_values_, y_values_;
};
