/*
 * Tests the parser through its callbacks: Events records each start, end and text as a line, and
 * the tests compare those lines and the Outcome. They cover names as written and by local part, a
 * refused doctype, a malformed document, and a callback that stops or throws.
 */
#include "platform/text/xml_parser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kst::text::XmlAttributes;
using kst::text::XmlParser;

// Every event as one line: "<name id>" (the attribute "id" when present),
// "</name>", or the text in quotes.
std::vector<std::string> Events(XmlParser& parser, std::string_view document, XmlParser::Outcome* outcome) {
  std::vector<std::string> events;
  // Each call replaces the callbacks, so one parser serves several calls to Events.
  parser.on_start = [&](std::string_view name, const XmlAttributes& a) {
    const char* id = a.Find("id");
    events.push_back("<" + std::string(name) + (id ? std::string(" ") + id : "") + ">");
  };
  parser.on_end = [&](std::string_view name) { events.push_back("</" + std::string(name) + ">"); };
  parser.on_text = [&](std::string_view text) { events.push_back("\"" + std::string(text) + "\""); };
  *outcome = parser.Parse(document);
  return events;
}

TEST(XmlParser, NamesAsWrittenOrByTheirLocalPart) {
  // The id on x:a is written x:id, so only the local parser finds it: <x:a> has no id, <a 1> has.
  const std::string document = R"(<x:a xmlns:x="urn:x" x:id="1"><b id="2">t</b></x:a>)";
  XmlParser::Outcome outcome;
  XmlParser written;
  EXPECT_EQ(Events(written, document, &outcome),
            (std::vector<std::string>{"<x:a>", "<b 2>", "\"t\"", "</b>", "</x:a>"}));
  EXPECT_EQ(outcome, XmlParser::Outcome::Complete);
  XmlParser local(XmlParser::Names::Local);
  EXPECT_EQ(Events(local, document, &outcome), (std::vector<std::string>{"<a 1>", "<b 2>", "\"t\"", "</b>", "</a>"}));
  EXPECT_EQ(outcome, XmlParser::Outcome::Complete);
  // Without namespace processing a prefix is only part of the name; with
  // it, an undeclared one is a fault.
  EXPECT_EQ(Events(written, "<y:a/>", &outcome).size(), 2u);
  EXPECT_EQ(outcome, XmlParser::Outcome::Complete);
  Events(local, "<y:a/>", &outcome);
  EXPECT_EQ(outcome, XmlParser::Outcome::Malformed);
}

TEST(XmlParser, ADocumentTypeIsRefusedAndAFaultKeepsWhatCameBefore) {
  XmlParser parser;
  XmlParser::Outcome outcome;
  // The doctype stops expat before any element, so no event at all is recorded.
  EXPECT_TRUE(Events(parser, "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", &outcome).empty());
  EXPECT_EQ(outcome, XmlParser::Outcome::Malformed);
  // What came before the mismatched </a> is kept: <a> and <b>.
  EXPECT_EQ(Events(parser, "<a><b></a>", &outcome), (std::vector<std::string>{"<a>", "<b>"}));
  EXPECT_EQ(outcome, XmlParser::Outcome::Malformed);
}

TEST(XmlParser, ACallbackStopsTheParseOrThrowsPastIt) {
  XmlParser parser;
  int starts = 0;
  parser.on_start = [&](std::string_view name, const XmlAttributes&) {
    ++starts;
    if (name == "stop") parser.Stop();
    if (name == "throw") throw std::runtime_error("handler failed");
  };
  // <c/> is never reported after the stop, so starts counts only a and stop.
  EXPECT_EQ(parser.Parse("<a><stop/><c/></a>"), XmlParser::Outcome::Stopped);
  EXPECT_EQ(starts, 2);
  starts = 0;
  // The exception leaves Parse, not expat, and <c/> is not reached either.
  EXPECT_THROW(parser.Parse("<a><throw/><c/></a>"), std::runtime_error);
  EXPECT_EQ(starts, 2);
  // The parser is whole again for the next document.
  EXPECT_EQ(parser.Parse("<a/>"), XmlParser::Outcome::Complete);
}

}  // namespace
