#include "core/text_encoding.h"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/win32/code_pages.h"

namespace TextEncoding {

namespace {

bool Ascii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ICU's name of the code page's encoding: its GB18030 reads GBK text.
std::string_view DetectorName(UINT codePage) {
  switch (codePage) {
    case 936: return "GB18030";
    case 950: return "Big5";
    case CP_UTF8: return "UTF-8";
    default: return "";
  }
}

// The detector's confidence (0 to 100) of each code page for the text.
std::vector<int> Confidences(const std::string& text, std::span<const UINT> codePages) {
  std::vector<int> confidence(codePages.size(), 0);
  UErrorCode status = U_ZERO_ERROR;
  UCharsetDetector* detector = ucsdet_open(&status);
  if (U_FAILURE(status)) return confidence;
  ucsdet_setText(detector, text.data(), static_cast<int32_t>(text.size()), &status);
  int32_t found = 0;
  const UCharsetMatch** matches = U_SUCCESS(status) ? ucsdet_detectAll(detector, &found, &status) : nullptr;
  for (int32_t m = 0; matches && U_SUCCESS(status) && m < found; ++m) {
    UErrorCode nameStatus = U_ZERO_ERROR;
    const char* name = ucsdet_getName(matches[m], &nameStatus);
    if (U_FAILURE(nameStatus) || !name) continue;
    for (std::size_t c = 0; c < codePages.size(); ++c)
      if (DetectorName(codePages[c]) == name) {
        UErrorCode confidenceStatus = U_ZERO_ERROR;
        const int32_t value = ucsdet_getConfidence(matches[m], &confidenceStatus);
        if (U_SUCCESS(confidenceStatus)) confidence[c] = std::max(confidence[c], static_cast<int>(value));
      }
  }
  ucsdet_close(detector);
  return confidence;
}

// Where a piece of a line longer than the detector looks may end: after
// its last byte below 0x40, which no character of these code pages holds
// inside it, or at the limit.
std::size_t PieceEnd(std::string_view line) {
  if (line.size() <= kDetectorBytes) return line.size();
  for (std::size_t at = kDetectorBytes; at > 0; --at)
    if (static_cast<unsigned char>(line[at - 1]) < 0x40) return at;
  return kDetectorBytes;
}

// The detector's confidence of each code page over all the lines, each
// piece weighing as much as it holds.
std::vector<double> Evidence(const std::vector<std::string_view>& lines, std::span<const UINT> codePages) {
  std::vector<double> total(codePages.size(), 0);
  double weight = 0;
  std::string piece;
  auto weigh = [&] {
    if (piece.empty()) return;
    const std::vector<int> confidence = Confidences(piece, codePages);
    for (std::size_t c = 0; c < total.size(); ++c) total[c] += confidence[c] * static_cast<double>(piece.size());
    weight += static_cast<double>(piece.size());
    piece.clear();
  };
  for (std::string_view line : lines) {
    while (!line.empty()) {
      if (piece.size() + line.size() + 1 > kDetectorBytes) weigh();
      const std::size_t end = PieceEnd(line);
      piece.append(line.substr(0, end));
      piece += '\n';
      line.remove_prefix(end);
    }
  }
  weigh();
  for (double& value : total) value = weight > 0 ? value / weight : 0;
  return total;
}

}  // namespace

bool Readable(UINT codePage, std::string_view bytes) {
  if (Ascii(bytes)) return true;
  if ((codePage == 936 || codePage == 950) && bytes.find('\xFF') != std::string_view::npos) return false;
  if (codePage == 950) {
    // A lone 80: a lead byte takes the byte after it, whatever it is.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x80) return false;
      if (byte > 0x80) ++i;
    }
  }
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) >
         0;
}

Verdict Weigh(const std::vector<std::string_view>& lines, std::span<const UINT> codePages) {
  Verdict verdict;
  if (codePages.empty()) return verdict;
  // One bit each below.
  if (codePages.size() > 31) codePages = codePages.first(31);
  // Which code pages read each line beyond ASCII (one bit each); ASCII
  // lines read alike in all.
  std::vector<std::uint32_t> readers(lines.size(), 0);
  std::vector<bool> ascii(lines.size(), false);
  std::vector<std::size_t> read(codePages.size(), 0);
  const std::uint32_t all = (std::uint32_t{1} << codePages.size()) - 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (Ascii(lines[i])) {
      ascii[i] = true;
      readers[i] = all;
    } else {
      for (std::size_t c = 0; c < codePages.size(); ++c)
        if (Readable(codePages[c], lines[i])) readers[i] |= std::uint32_t{1} << c;
    }
    for (std::size_t c = 0; c < codePages.size(); ++c) read[c] += (readers[i] >> c) & 1;
  }
  const std::size_t most = *std::max_element(read.begin(), read.end());
  std::vector<UINT> candidates;
  std::uint32_t candidateBits = 0;
  for (std::size_t c = 0; c < codePages.size(); ++c)
    if (read[c] == most) {
      candidates.push_back(codePages[c]);
      candidateBits |= std::uint32_t{1} << c;
    }
  if (candidates.size() == 1) {
    verdict.codePage = candidates[0];
    return verdict;
  }
  // The lines the candidates read differently: beyond ASCII, read by one
  // of them at least.
  std::vector<std::string_view> differing;
  std::size_t first = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (ascii[i] || (readers[i] & candidateBits) == 0) continue;
    if (differing.empty()) first = i;
    differing.push_back(lines[i]);
  }
  if (differing.empty()) {
    verdict.codePage = candidates[0];
    return verdict;
  }
  const std::vector<double> evidence = Evidence(differing, candidates);
  const std::size_t best =
      static_cast<std::size_t>(std::max_element(evidence.begin(), evidence.end()) - evidence.begin());
  bool decides = evidence[best] >= kDecides;
  for (std::size_t c = 0; c < evidence.size(); ++c)
    if (c != best && evidence[c] > evidence[best] - kMargin) decides = false;
  if (decides) {
    verdict.codePage = candidates[best];
    return verdict;
  }
  verdict.candidates = std::move(candidates);
  verdict.firstDifference = first;
  return verdict;
}

std::string NameOf(UINT codePage) {
  switch (codePage) {
    case 936: return "GBK";
    case 950: return "Big5";
    case CP_UTF8: return "UTF-8";
    default: return std::to_string(codePage);
  }
}

std::string SpreadsheetText(std::string_view titles, std::string text) {
  if (!Ascii(titles) || Ascii(text)) return text;
  return "\xEF\xBB\xBF" + kst::win32::FromWide(CP_UTF8, kst::win32::ToWide(CP_ACP, text));
}

}  // namespace TextEncoding
