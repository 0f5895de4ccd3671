/*
 * Tests the COM reference counting and the event entry points of SAXContentHandlerImpl through a
 * small derived handler. The handler counts the calls that reach its AddRef override, collects the
 * text of `characters`, and sets a caller's flag when it is deleted. The tests use that flag to
 * see exactly when the count reaching zero destroys the object.
 */
#include "comm/sax_content_handler_impl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A reply handler as the XML exchange derives them: only what it needs.
class CountingHandler : public SAXContentHandlerImpl {
 public:
  explicit CountingHandler(bool* deleted) : deleted_(deleted) {}
  // Setting the caller's flag lets a test see the deletion after the object itself is gone.
  ~CountingHandler() override { *deleted_ = true; }
  // Counts only the calls made through the virtual AddRef, so a test can see that QueryInterface
  // takes its reference through the override.
  ULONG AddRef() override {
    ++add_refs;
    return SAXContentHandlerImpl::AddRef();
  }
  HRESULT characters(const WCHAR* chars, int length) override {
    // Appends exactly `length` units, so characters beyond the given length never reach `text`.
    text.append(chars, static_cast<size_t>(length));
    return S_OK;
  }
  int add_refs = 0;
  std::u16string text;

 private:
  bool* deleted_;
};

// A new handler starts at count 0, so the two successful queries leave it at 2. It then takes two
// Releases, answering 1 and then 0, to delete it.
TEST(SAXContentHandlerImpl, AnswersItsTwoInterfacesThroughItsOwnAddRef) {
  bool deleted = false;
  auto* handler = new CountingHandler(&deleted);
  for (const IID* iid : {&IID_IUnknown, &IID_ISAXContentHandler}) {
    void* object = nullptr;
    EXPECT_EQ(handler->QueryInterface(*iid, &object), S_OK);
    EXPECT_EQ(object, static_cast<ISAXContentHandler*>(handler));
  }
  EXPECT_EQ(handler->add_refs, 2);
  EXPECT_EQ(handler->Release(), 1u);
  EXPECT_EQ(handler->Release(), 0u);
  EXPECT_TRUE(deleted);
}

TEST(SAXContentHandlerImpl, OtherInterfaceGivesNullAndNoInterface) {
  bool deleted = false;
  auto* handler = new CountingHandler(&deleted);
  const IID other = {0x1545CDFA, 0x9E4E, 0x4497, {0xA8, 0xA4, 0x2B, 0xF7, 0xD0, 0x11, 0x2C, 0x45}};
  // The out-pointer is preset to a non-null value, so the test can see that a failed query writes
  // null into it.
  void* object = handler;
  EXPECT_EQ(handler->QueryInterface(other, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(handler->add_refs, 0);
  // This first reference is the only one, because the failed query took none; the single Release
  // below therefore brings the count to 0.
  handler->AddRef();
  EXPECT_EQ(handler->Release(), 0u);
  EXPECT_TRUE(deleted) << "one AddRef and one Release delete a new handler";
}

TEST(SAXContentHandlerImpl, ReaderReachesTheOverrideAndTheDoNothingEvents) {
  bool deleted = false;
  auto* handler = new CountingHandler(&deleted);
  handler->AddRef();
  ISAXContentHandler* events = handler;
  // The name is 6 units long, matching the lengths passed with it below.
  const WCHAR name[] = u"RETCOD";
  EXPECT_EQ(events->startDocument(), S_OK);
  EXPECT_EQ(events->startElement(u"", 0, name, 6, name, 6, nullptr), S_OK);
  // Only 2 of the 4 units are passed, so the CR LF after "-1" is not part of the event.
  EXPECT_EQ(events->characters(u"-1\r\n", 2), S_OK);
  EXPECT_EQ(events->endElement(u"", 0, name, 6, name, 6), S_OK);
  EXPECT_EQ(events->endDocument(), S_OK);
  // Only `characters` is overridden; the other events reach the base class and answer S_OK without
  // changing `text`.
  EXPECT_EQ(handler->text, u"-1");
  events->Release();
  EXPECT_TRUE(deleted);
}

}  // namespace
