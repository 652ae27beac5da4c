#include "Game/Lists/Tests/ListsTestSupport.h"

#include <fstream>
#include <sstream>

#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"

namespace ListsTest
{
Table Plain(scriptrt::Ref<Game::CsvReader::Rows> rows)
{
    Table table;
    for (int32_t r = 0; r < rows->get_Count(); ++r)
    {
        std::vector<std::string> cells;
        for (scriptrt::Ref<System::String> cell : *rows->get_Item(r))
            cells.push_back(cell == nullptr ? std::string("<null>") : cell->ToUTF8());
        table.push_back(cells);
    }
    return table;
}

std::string RaisedClass(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return scriptrt::ClassGetFullName(e->GetClassInfo());
    }
    return "";
}

std::string SourceText(const std::string& relative)
{
    std::ifstream in(std::string(QUELLIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace ListsTest
