// Test kit of the payee-book windows: the business-window kit with the demo
// profile's bank types and currency names, a small payee book in the local
// information store, and the finance library bound (g_Finance) with its
// settings, so the book can be saved to a file of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "hk/services/business_window_fixture_test.h"
#include "hk/services/hk_payee_records.h"
#include "host/common_message_text.h"
#include "host/sys_info.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_settings.h"

namespace kst_test {

class PayeeBook : public BusinessWindow {
 protected:
  void SetUp() override {
    BusinessWindow::SetUp();
    auto& kv = kst_client::kv::Data();
    kv.SetIni("SYS:PROP:SYSPARAM",
              BankTypes() + "[PBCCYNBR]\r\n21=" + GBK("港币") + "\r\n32=" + GBK("美元") + "\r\n[VIDOZEURL]\r\n");
    kv.SetIni("SYS:PROP:NEWHOSTPARAM",
              "[SYCCYNBR]\r\n21=" + GBK("港币") + "\r\n32=" + GBK("美元") + "\r\n[NCBBKNBR]\r\n81=HONG KONG\r\n");
    SetBook({kHsbcHkd, kBocUsd, kShenzhen, kLondon});

    BindFinance(dir_);
  }

  // The run's language setting: the language library's texts, the
  // desktop's code page (GBK under 437, as the shell sets it), and the
  // bank types and currency names as the host gives them in it.
  static void UseLanguage(int charset) {
    kst_client::txr::SetCharset(charset);
    kst::desktop::CurrentSettings().ansi_code_page = charset == 950 ? 950 : 936;
    std::string types = BankTypes(), hkd = GBK("港币"), usd = GBK("美元");
    if (charset == 950) {
      types = "[BANKTYPE]\r\n0=" + BIG5("香港本地銀行") + "\r\n1=" + BIG5("本行內地分行") + "\r\n2=" + BIG5("其他銀行") +
              "\r\n";
      hkd = BIG5("港幣");
      usd = BIG5("美元");
    } else if (charset == 437) {
      types = "[BANKTYPE]\r\n0=Hong Kong local bank\r\n1=Our mainland branch\r\n2=Other bank\r\n";
      hkd = "HKD";
      usd = "USD";
    }
    kst_client::kv::Data().SetIni("SYS:PROP:SYSPARAM",
                                  types + "[PBCCYNBR]\r\n21=" + hkd + "\r\n32=" + usd + "\r\n[VIDOZEURL]\r\n");
  }

  // The bank types of the demo profile, in code order.
  static std::string BankTypes() {
    return "[BANKTYPE]\r\n0=" + GBK("香港本地银行") + "\r\n1=" + GBK("本行内地分行") + "\r\n2=" + GBK("其他银行") +
           "\r\n";
  }

  // Stored payees, as the store's record lines hold them.
  static inline const std::string kHsbcHkd =
      "CRTSQN=ZRK0000001 ;CRTACC=004-512-838 ;CRTNDR=CHAN TAI MAN<+Rx7Ytsc/>WAN CHAI ;C_BNKNDR=THE HONGKONG AND "
      "SHANGHAI BANKING CORPORATION LIMITED, 21 ;BNKTYP=0";
  static inline const std::string kBocUsd =
      "CRTSQN=ZRK0000002 ;CRTACC=012-875-1 ;CRTNDR=LEE SIU MING ;C_BNKNDR=BANK OF CHINA (HONG KONG) LIMITED, 32 "
      ";BNKTYP=0";
  static inline const std::string kShenzhen =
      "CRTSQN=ZRK0000004 ;CRTACC=755912345610001 ;CRTNDR=SOUTH TRADING ;C_BNKNDR=" + GBK("深圳分行") + " ;BNKTYP=1";
  static inline const std::string kLondon =
      "CRTSQN=ZRK0000007 ;CRTACC=GB29NWBK60161331926819 ;CRTNDR=ISLAND PARTS LTD ;C_BNKNDR=BANK OF X, LONDON "
      ";AGNNDR=BANK OF Y<+Rx7Ytsc/>NEW YORK ;BNKTYP=2";

  static void SetBook(const std::vector<std::string>& lines) {
    std::string text = "[HKRECVINFO]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    kst_client::kv::Data().SetText("SYS:LOCALFILE:LOCALINFODATA", text);
  }

  static std::vector<std::string> BalloonTexts() {
    std::vector<std::string> texts;
    for (const auto& balloon : kst::desktop::Balloons()) texts.push_back(balloon.text);
    return texts;
  }
};

}  // namespace kst_test
