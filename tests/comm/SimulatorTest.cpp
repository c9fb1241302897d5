// vantrix-cli simulate end to end.
#include <gtest/gtest.h>
