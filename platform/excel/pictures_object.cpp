/*
 * Pictures of one worksheet: Count reports how many the sheet keeps, and Insert checks a file by
 * its first bytes, gives it the next number of a counter shared by every sheet and workbook of the
 * process, adds it at offset zero, zero, and returns a PictureObject for that number. The counter
 * goes back to 1 whenever the process state is reset.
 */
#include "platform/excel/pictures_object.h"

#include <fstream>

#include "platform/excel/picture_object.h"
#include "platform/files/native_path.h"
#include "platform/process_state.h"

namespace kst::excel {
namespace {

// Pictures are numbered across the process, as the program names its shapes.
int next_picture = 1;
// Kept only so that the registration runs when the program starts.
const bool registered = RegisterReset("spreadsheet pictures", [] { next_picture = 1; });

bool IsPicture(const std::string& path) {
  std::ifstream in(NativePath(path), std::ios::binary);
  char head[8] = {};
  // A file shorter than eight bytes is refused, even one whose signature needs only two.
  if (!in.read(head, sizeof head)) return false;
  const std::string h(head, sizeof head);
  return h.compare(0, 2, "\xFF\xD8") == 0 || h.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0 || h.compare(0, 2, "BM") == 0 ||
         h.compare(0, 4, "GIF8") == 0;
}

}  // namespace

PicturesObject::PicturesObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book, std::size_t sheet)
    : TabledObject(std::move(app)), book_(std::move(book)), sheet_(sheet) {}

std::span<const Member<PicturesObject>> PicturesObject::Members() {
  static constexpr Member<PicturesObject> members[] = {
      {u"Count", &PicturesObject::Count},
      {u"Insert", &PicturesObject::Insert},
  };
  return members;
}

void PicturesObject::Count(const DispatchCall&, VARIANT& result) {
  SetInt(result, static_cast<long>(Open(book_).sheets.at(sheet_).pictures.size()));
}

void PicturesObject::Insert(const DispatchCall& call, VARIANT& result) {
  auto& pictures = Open(book_).sheets.at(sheet_).pictures;
  call.Expect(1, 2);
  const std::string file = FileName(call.Arg(0));
  // Refused before the counter moves, so a bad file uses up no number; a deleted picture's number
  // is never given out again.
  if (!IsPicture(file)) Fail(u"Unable to get the Insert property of the Pictures class");
  const int id = next_picture++;
  pictures.push_back(Picture{id, file, 0, 0});
  SetObject(result, new PictureObject(app_, book_, sheet_, id, false));
}

}  // namespace kst::excel
