#include "platform/core/variant.h"

#include <gtest/gtest.h>

#include "platform/core/component.h"
#include "platform/core/exceptions.h"
#include "platform/core/packet.h"

namespace platform {
namespace {

TEST(Variant, TypedReadsAndTheirRefusals) {
  EXPECT_TRUE(Variant().IsNull());
  EXPECT_EQ(Variant(3).AsInt64(), 3);
  EXPECT_EQ(Variant(3).AsDouble(), 3.0);  // an integer reads as a double
  EXPECT_EQ(Variant(4.0).AsInt64(), 4);   // a whole double reads as an integer
  EXPECT_THROW(Variant(4.5).AsInt64(), EConvertError);
  EXPECT_THROW(Variant("4").AsInt64(), EConvertError);
  EXPECT_THROW(Variant().AsString(), EConvertError);
  EXPECT_THROW(Variant(int64_t{1}).AsDataPacket(), EConvertError);
  EXPECT_EQ(Variant("Março").AsString(), "Março");
  EXPECT_EQ(Variant(EncodeDate(2024, 3, 1)).DebugText(), "2024-03-01T00:00:00");
  EXPECT_NE(Variant(1), Variant(1.0));  // kinds differ
  DataPacket p{{{"A", FieldType::Integer, 0}}, {{Variant(1)}}};
  const Variant a(p), b(p);
  EXPECT_EQ(a, b);  // packets compare by content
  p.rows.clear();
  EXPECT_NE(a, Variant(p));
  EXPECT_EQ(a.AsDataPacket().rows.size(), 1u);  // the Variant kept its own copy
}

class Probe : public TComponent {
 public:
  Probe(TComponent* owner, std::vector<std::string>& log, std::string name)
      : TComponent(owner), log_(log) {
    SetName(std::move(name));
  }
  ~Probe() override { log_.push_back("~" + Name()); }

 protected:
  void Notification(TComponent* c) override { log_.push_back(Name() + " hears " + c->Name()); }

 private:
  std::vector<std::string>& log_;
};

TEST(Component, OwnerDestroysWhatItOwnsLastFirst) {
  std::vector<std::string> log;
  {
    Probe form(nullptr, log, "form");
    new Probe(&form, log, "a");
    auto* b = new Probe(&form, log, "b");
    new Probe(&form, log, "c");
    EXPECT_EQ(form.FindComponent("b"), b);
    EXPECT_EQ(form.FindComponent("z"), nullptr);
    EXPECT_EQ(form.ComponentCount(), 3);
    log.clear();
    delete b;  // tells its owner and leaves it
    EXPECT_EQ(log, (std::vector<std::string>{"~b", "form hears b"}));
    EXPECT_EQ(form.ComponentCount(), 2);
    log.clear();
  }
  // The owner's own part is gone by then, so it hears nothing more.
  EXPECT_EQ(log, (std::vector<std::string>{"~form", "~c", "~a"}));
}

}  // namespace
}  // namespace platform
