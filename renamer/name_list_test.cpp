/*
 * Checks that NameList gives names back unchanged and in order, and holds exactly MaxNames of
 * them.
 */
#include "renamer/name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace renamer {
namespace {

TEST(NameList, KeepsTheOrderOfAdditionWithDuplicatesAndWholeLongNames) {
  const std::string longName(255, 'x');
  // The empty name adds no characters, so its end repeats the one before: the ends are 11, 22, 33,
  // 33 and 288.
  const std::vector<std::string> names = {"12_1999.kvb", "01_2000.KVB", "12_1999.kvb", "",
                                          longName};
  NameList list;
  for (const std::string& name : names) ASSERT_TRUE(list.AddName(name));

  ASSERT_EQ(list.Count(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.Item(i), names[i]);
  }
}

TEST(NameList, RefusesTheNameAfterItsLimitAndKeepsTheOthers) {
  NameList list;
  // Each name is its own index, so a shifted boundary would show in the last item, "16379".
  for (std::size_t i = 0; i < NameList::MaxNames; ++i) {
    ASSERT_TRUE(list.AddName(std::to_string(i))) << i;
  }
  EXPECT_FALSE(list.AddName("one too many"));
  ASSERT_EQ(list.Count(), NameList::MaxNames);
  EXPECT_EQ(list.Item(0), "0");
  EXPECT_EQ(list.Item(NameList::MaxNames - 1), std::to_string(NameList::MaxNames - 1));
}

}  // namespace
}  // namespace renamer
