#include "Runtime/CloudServices/CloudJobScheduler.h"

#include <gtest/gtest.h>
