#pragma once
// Helpers of the lists' tests: rows as plain C++ strings, the class of a raised managed exception,
// and the texts of the real lists in Content/lists.
#include <functional>
#include <string>
#include <vector>

#include "Game/Lists/CsvReader.h"

namespace ListsTest
{
using Table = std::vector<std::vector<std::string>>;

// The rows and cells as UTF-8.
Table Plain(scriptrt::Ref<Game::CsvReader::Rows> rows);
// "Namespace.Class" of the managed exception `f` raises, "" when it raises none.
std::string RaisedClass(const std::function<void()>& f);
// The UTF-8 text of a file below the source tree ("Content/lists/captains.csv").
std::string SourceText(const std::string& relative);
} // namespace ListsTest
