#include <gtest/gtest.h>

#include "platform/display/Stage.h"

using namespace platform;

TEST(DisplayTree, Placeholder) { SUCCEED(); }
