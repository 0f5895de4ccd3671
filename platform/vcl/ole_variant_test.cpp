#include "platform/vcl/ole_variant.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// An element put from a temporary is moved into the array, one put from a
// variant that lives on is copied; either way the array holds it and each
// string is freed once.
TEST(Variant, ArrayElementsMovedOrCopiedIn) {
  const int strings = kst::com::LiveBstrCount();
  {
    Variant block = Variant::CreateArray(1, 2, 1, 1);
    Variant kept("kept");
    block.PutElement(kept, 1, 1);
    Variant moved("moved");
    block.PutElement(std::move(moved), 2, 1);
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_EQ(kept.ToString(), "kept");
    EXPECT_EQ(block.GetElement(1, 1).ToString(), "kept");
    EXPECT_EQ(block.GetElement(2, 1).ToString(), "moved");
    block.PutElement(Variant("again"), 2, 1);
    EXPECT_EQ(block.GetElement(2, 1).ToString(), "again");
    EXPECT_THROW(block.PutElement(Variant("x"), 3, 1), EVariantError);
  }
  EXPECT_EQ(kst::com::LiveBstrCount(), strings);
}

}  // namespace
