// Payee lists as clerks make them, for tests and benchmarks: people and
// companies of Hong Kong (traditional Chinese) or of the mainland
// (simplified), each with an address, an account and a receiving bank,
// drawn from a generator with a seed of the caller's, so that a seed makes
// the same list on every run; and such a list as a text file in the
// encoding and with the titles a clerk's program writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/code_pages.h"

namespace kst_test {

enum class Script { kSimplified, kTraditional };

// The six columns of a payee file.
struct PayeeLine {
  std::u16string number, account, nameAndAddress, bank, correspondent, bankType;
};

inline const std::vector<std::u16string> kEnglishPayeeTitles = {
    u"Payee No.", u"Account", u"Name and address", u"Receiving bank", u"Correspondent bank", u"Bank type"};
inline const std::vector<std::u16string> kSimplifiedPayeeTitles = {
    u"收款人编号", u"收款人帐号", u"收款人名称及地址", u"收款行名称及地址", u"收款行代理行名称及地址", u"收款行类型"};

class PayeeLists {
 public:
  explicit PayeeLists(std::uint32_t seed) : random_(seed) {}

  // `payees` lines numbered from `prefix` 1: a person or a company (one in
  // three) with an address, of the script's region, paid at one of its
  // banks ("other bank", in the script).
  std::vector<PayeeLine> List(Script script, std::size_t payees, std::u16string_view prefix = u"P") {
    const Words& words = script == Script::kTraditional ? kTraditional : kSimplified;
    std::vector<PayeeLine> lines;
    for (std::size_t i = 1; i <= payees; ++i) {
      PayeeLine line;
      line.number = std::u16string(prefix) + Digits(i, 4);
      line.account = Digits(Below(9) + 1, 1) + Digits(Below(1000000000), 9) + Digits(Below(1000), 3 + Below(4));
      // The name on a line of its own and the address over two more: a
      // remittance takes at most 35 bytes a line.
      line.nameAndAddress = (Below(3) == 0 ? Company(script) : Person(script)) + u"\r\n" + Address(script);
      line.bank = Pick(words.banks);
      line.bankType = std::u16string(words.otherBank);
      lines.push_back(std::move(line));
    }
    return lines;
  }

  std::u16string Person(Script script) {
    const Words& words = script == Script::kTraditional ? kTraditional : kSimplified;
    std::u16string name = Pick(words.surnames) + Pick(words.given);
    if (Below(4) != 0) name += Pick(words.given);
    return name;
  }
  std::u16string Company(Script script) {
    const Words& words = script == Script::kTraditional ? kTraditional : kSimplified;
    return Pick(words.places) + Pick(words.trades) + Pick(words.companyEnds);
  }
  // Two lines: the street, and the building (at most 34 and 22 bytes).
  std::u16string Address(Script script) {
    const Words& words = script == Script::kTraditional ? kTraditional : kSimplified;
    std::u16string address = Pick(words.cities) + Pick(words.districts) + Pick(words.roads) +
                             Digits(Below(script == Script::kTraditional ? 400 : 3000) + 1, 1) +
                             std::u16string(words.number) + u"\r\n" + Pick(words.estates) + Pick(words.buildings) +
                             Digits(Below(30) + 1, 1) + std::u16string(words.floor);
    if (script == Script::kTraditional) address += Digits(Below(20) + 1, 2) + u"室";
    return address;
  }

 private:
  // The standard engine, not a distribution: a seed makes the same numbers
  // with every library.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
  std::u16string Pick(std::span<const std::u16string_view> choices) {
    return std::u16string(choices[Below(choices.size())]);
  }
  static std::u16string Digits(std::size_t value, std::size_t width) {
    std::u16string digits;
    for (; value > 0 || digits.size() < width; value /= 10) digits.insert(digits.begin(), u'0' + value % 10);
    return digits;
  }

  // The words of a script's lists.
  struct Words {
    std::span<const std::u16string_view> surnames, given, places, trades, companyEnds, cities, districts, roads,
        estates, buildings, banks;
    std::u16string_view number, floor, otherBank;
  };
  static constexpr std::u16string_view kSurnamesSimplified[] = {
      u"陈", u"李", u"张", u"黄", u"王", u"刘", u"杨", u"赵", u"吴", u"周", u"徐", u"孙", u"马", u"朱", u"胡",
      u"郭", u"何", u"林", u"罗", u"高", u"郑", u"梁", u"谢", u"宋", u"唐", u"许", u"韩", u"冯", u"邓", u"曹",
      u"彭", u"曾", u"肖", u"田", u"董", u"袁", u"潘", u"蔡", u"蒋", u"余", u"叶", u"程", u"魏", u"苏", u"吕",
      u"丁", u"任", u"卢", u"姚", u"沈", u"钟", u"姜", u"崔", u"谭", u"陆", u"范", u"汪", u"廖", u"石", u"金",
      u"韦", u"贾", u"夏", u"方", u"邹", u"熊", u"白", u"孟", u"秦", u"邱", u"侯", u"江", u"薛", u"雷", u"龙",
      u"黎", u"陶", u"贺", u"毛", u"顾", u"龚", u"邵", u"万", u"钱", u"戴", u"严", u"莫", u"孔", u"汤", u"欧阳"};
  static constexpr std::u16string_view kGivenSimplified[] = {
      u"伟", u"芳", u"娜", u"敏", u"静", u"丽", u"强", u"磊", u"洋", u"艳", u"勇", u"军", u"杰", u"娟", u"涛",
      u"明", u"超", u"秀", u"霞", u"平", u"刚", u"桂", u"英", u"华", u"玉", u"萍", u"红", u"梅", u"鹏", u"辉",
      u"建", u"国", u"志", u"小", u"文", u"婷", u"雪", u"琳", u"晶", u"丹", u"燕", u"海", u"宇", u"欣", u"慧",
      u"佳", u"子", u"俊", u"嘉", u"颖", u"思", u"美", u"雅", u"宏", u"荣", u"斌", u"浩", u"凯", u"鑫", u"晨",
      u"宁", u"立", u"新", u"光", u"春", u"永", u"德", u"庆", u"兰", u"凤", u"玲", u"芬", u"雯", u"琪", u"瑶",
      u"璐", u"怡", u"彤", u"昊", u"轩", u"睿", u"泽", u"博", u"梓", u"涵", u"瑞", u"钰", u"强", u"峰", u"亮"};
  static constexpr std::u16string_view kSurnamesTraditional[] = {
      u"陳", u"李", u"張", u"黃", u"王", u"劉", u"楊", u"趙", u"吳", u"周", u"徐", u"孫", u"馬", u"朱", u"胡",
      u"郭", u"何", u"林", u"羅", u"高", u"鄭", u"梁", u"謝", u"宋", u"唐", u"許", u"韓", u"馮", u"鄧", u"曹",
      u"彭", u"曾", u"蕭", u"田", u"董", u"袁", u"潘", u"蔡", u"蔣", u"余", u"葉", u"程", u"魏", u"蘇", u"呂",
      u"丁", u"盧", u"姚", u"沈", u"鍾", u"崔", u"譚", u"陸", u"范", u"廖", u"石", u"金", u"韋", u"夏", u"方",
      u"鄒", u"熊", u"白", u"孟", u"邱", u"侯", u"江", u"薛", u"雷", u"龍", u"黎", u"陶", u"賀", u"毛", u"顧",
      u"龔", u"邵", u"萬", u"錢", u"戴", u"嚴", u"莫", u"孔", u"湯", u"麥", u"區", u"岑", u"伍", u"關", u"歐陽"};
  static constexpr std::u16string_view kGivenTraditional[] = {
      u"偉", u"芳", u"娜", u"敏", u"靜", u"麗", u"強", u"磊", u"洋", u"艷", u"勇", u"軍", u"傑", u"娟", u"濤",
      u"明", u"超", u"秀", u"霞", u"平", u"剛", u"桂", u"英", u"華", u"玉", u"萍", u"紅", u"梅", u"鵬", u"輝",
      u"建", u"國", u"志", u"小", u"文", u"婷", u"雪", u"琳", u"晶", u"丹", u"燕", u"海", u"宇", u"欣", u"慧",
      u"佳", u"子", u"俊", u"嘉", u"穎", u"思", u"美", u"雅", u"宏", u"榮", u"斌", u"浩", u"凱", u"鑫", u"晨",
      u"寧", u"立", u"新", u"光", u"春", u"永", u"德", u"慶", u"蘭", u"鳳", u"玲", u"芬", u"雯", u"琪", u"瑤",
      u"詩", u"怡", u"彤", u"昊", u"軒", u"珊", u"淑", u"儀", u"芷", u"晴", u"健", u"豪", u"家", u"婉", u"翠"};
  static constexpr std::u16string_view kPlacesSimplified[] = {
      u"华南", u"深圳", u"广州", u"上海", u"北京", u"东莞", u"佛山", u"香港", u"东方", u"新世纪", u"金龙", u"宏达",
      u"永利", u"恒通", u"大华", u"万盛", u"泰丰", u"中兴", u"联合", u"长城", u"国泰", u"安信", u"鸿运", u"兴业"};
  static constexpr std::u16string_view kTradesSimplified[] = {
      u"贸易", u"电子", u"科技", u"实业", u"建筑工程", u"物流", u"制衣", u"五金", u"塑胶", u"食品",
      u"印刷", u"进出口", u"投资", u"置业", u"化工", u"机械", u"纺织", u"家具", u"医药", u"餐饮管理"};
  static constexpr std::u16string_view kCompanyEndsSimplified[] = {u"有限公司", u"股份有限公司", u"集团有限公司"};
  static constexpr std::u16string_view kPlacesTraditional[] = {
      u"華南", u"深圳", u"廣州", u"上海", u"北京", u"東莞", u"佛山", u"香港", u"東方", u"新世紀", u"金龍", u"宏達",
      u"永利", u"恆通", u"大華", u"萬盛", u"泰豐", u"中興", u"聯合", u"長城", u"國泰", u"安信", u"鴻運", u"興業"};
  static constexpr std::u16string_view kTradesTraditional[] = {
      u"貿易", u"電子", u"科技", u"實業", u"建築工程", u"物流", u"製衣", u"五金", u"塑膠", u"食品",
      u"印刷", u"進出口", u"投資", u"置業", u"化工", u"機械", u"紡織", u"傢俬", u"醫藥", u"飲食管理"};
  static constexpr std::u16string_view kCompanyEndsTraditional[] = {u"有限公司", u"股份有限公司", u"集團有限公司"};
  static constexpr std::u16string_view kCitiesSimplified[] = {
      u"广东省深圳市", u"广东省广州市", u"广东省东莞市", u"上海市", u"北京市", u"浙江省杭州市", u"江苏省苏州市",
      u"福建省厦门市"};
  static constexpr std::u16string_view kDistrictsSimplified[] = {u"福田区", u"南山区", u"罗湖区", u"天河区", u"越秀区",
                                                                 u"浦东新区", u"徐汇区", u"朝阳区", u"海淀区", u"西湖区"};
  static constexpr std::u16string_view kRoadsSimplified[] = {u"深南大道", u"滨海大道", u"中山路",   u"人民路",
                                                             u"解放路",   u"建设路",   u"南京西路", u"长安街",
                                                             u"科技园路", u"天河北路"};
  static constexpr std::u16string_view kEstatesSimplified[] = {u"", u"华润", u"万科", u"中信", u"招商", u"金地"};
  static constexpr std::u16string_view kBuildingsSimplified[] = {u"国际大厦", u"商务中心", u"科技大楼",
                                                                 u"金融中心", u"广场",     u"大厦"};
  static constexpr std::u16string_view kDistrictsTraditional[] = {
      u"香港中環", u"香港灣仔", u"香港銅鑼灣", u"九龍旺角", u"九龍尖沙咀", u"九龍觀塘", u"新界沙田", u"新界荃灣",
      u"香港北角", u"九龍長沙灣"};
  static constexpr std::u16string_view kRoadsTraditional[] = {u"德輔道中", u"皇后大道中", u"軒尼詩道", u"告士打道",
                                                              u"彌敦道",   u"亞皆老街",   u"觀塘道",   u"青山公路",
                                                              u"英皇道",   u"長沙灣道"};
  static constexpr std::u16string_view kEstatesTraditional[] = {u"", u"新鴻基", u"恒基", u"信和", u"嘉里", u"華懋"};
  static constexpr std::u16string_view kBuildingsTraditional[] = {u"中心", u"大廈", u"商業大廈", u"廣場", u"工業大廈"};
  static constexpr std::u16string_view kBanksSimplified[] = {
      u"中国银行深圳分行", u"招商银行深圳分行", u"中国工商银行广州分行", u"中国建设银行上海分行", u"交通银行北京分行",
      u"平安银行深圳分行"};
  static constexpr std::u16string_view kBanksTraditional[] = {
      u"中國銀行（香港）有限公司", u"恒生銀行有限公司", u"東亞銀行有限公司", u"大新銀行有限公司",
      u"創興銀行有限公司",         u"永隆銀行有限公司"};
  static constexpr std::u16string_view kCitiesTraditional[] = {u""};
  static constexpr Words kSimplified = {kSurnamesSimplified, kGivenSimplified,     kPlacesSimplified,
                                        kTradesSimplified,   kCompanyEndsSimplified, kCitiesSimplified,
                                        kDistrictsSimplified, kRoadsSimplified,    kEstatesSimplified,
                                        kBuildingsSimplified, kBanksSimplified,    u"号",
                                        u"楼",               u"其他银行"};
  static constexpr Words kTraditional = {kSurnamesTraditional, kGivenTraditional,     kPlacesTraditional,
                                         kTradesTraditional,   kCompanyEndsTraditional, kCitiesTraditional,
                                         kDistrictsTraditional, kRoadsTraditional,    kEstatesTraditional,
                                         kBuildingsTraditional, kBanksTraditional,    u"號",
                                         u"樓",                u"其他銀行"};

  std::mt19937 random_;
};

// The lines as a text file: the titles, then each line, cells joined by
// `separator` and lines by CR LF; the titles in `titlesCodePage`, the
// lines in `codePage` (936, 950, CP_UTF8). No cell holds a separator or a
// quote; one holding a line break is quoted.
inline std::string PayeeFileText(const std::vector<std::u16string>& titles, UINT titlesCodePage,
                                 const std::vector<PayeeLine>& lines, UINT codePage, char16_t separator = u',') {
  auto join = [separator](const std::vector<std::u16string>& cells) {
    std::u16string line;
    for (const std::u16string& cell : cells)
      line += (line.empty() ? u"" : std::u16string(1, separator)) +
              (cell.find(u'\n') == std::u16string::npos ? cell : u"\"" + cell + u"\"");
    return line + u"\r\n";
  };
  std::string text = kst::win32::FromWide(titlesCodePage, join(titles));
  for (const PayeeLine& line : lines)
    text += kst::win32::FromWide(
        codePage, join({line.number, line.account, line.nameAndAddress, line.bank, line.correspondent, line.bankType}));
  return text;
}

// UTF-8 text as UTF-16 with its byte-order mark, in either byte order.
inline std::string Utf16WithMark(std::string_view utf8, bool bigEndian) {
  const std::u16string wide = kst::win32::ToWide(CP_UTF8, utf8);
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : wide) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

}  // namespace kst_test
