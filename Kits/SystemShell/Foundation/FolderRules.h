#pragma once
// Rules shared by the container and the bundle: where a folder named on the command line or
// in the environment is taken from. Internal to the kit.

#include <string>

namespace plat
{
namespace folder_rules
{
// The variable's value when it is an absolute path; otherwise empty.
std::string AbsoluteEnvironment(const char* name);
// The value after "-name" on the command line; a relative value is taken against the launch
// directory. Empty when the switch is absent or has no value.
std::string CommandLineFolder(const char* name);
} // namespace folder_rules
} // namespace plat
