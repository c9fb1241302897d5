// placeholder
#include <gtest/gtest.h>
TEST(CliSend, Placeholder) { }
