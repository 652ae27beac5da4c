#include "Tests/Support/ProjectBundle.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "Tests/Support/ChildProcess.h"

namespace fs = std::filesystem;

namespace
{
const char* FormName(ProjectBundleForm form)
{
    return form == ProjectBundleForm::Vr ? "vr" : "game";
}

const char* FixtureName(ProjectBundleForm form)
{
    return form == ProjectBundleForm::Vr ? "project_bundle_vr" : "project_bundle";
}

std::string BundleFileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int64_t Nanoseconds(const timespec& time)
{
    return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// What the sources and the builder are now: the form, the builder's size and time, and every
// source file's path, size and time, hashed (FNV-1a, 64 bits). A build from other sources, or by a
// builder built since, has another.
std::string SourcesFingerprint(const ProjectBundleSource& source)
{
    std::vector<std::string> lines;
    std::error_code error;
    for (fs::recursive_directory_iterator it(source.sources, error), end; !error && it != end; it.increment(error))
    {
        struct stat info;
        if (lstat(it->path().c_str(), &info) != 0 || S_ISDIR(info.st_mode))
            continue;
        lines.push_back(fs::relative(it->path(), source.sources).generic_string() + " " + std::to_string(info.st_size) +
                        " " + std::to_string(Nanoseconds(info.st_mtim)));
    }
    if (error)
        return "";
    std::sort(lines.begin(), lines.end());
    struct stat builder;
    if (stat(source.builder.c_str(), &builder) != 0)
        return "";
    lines.insert(lines.begin(), std::string("form ") + FormName(source.form) + " builder " +
                                    std::to_string(builder.st_size) + " " +
                                    std::to_string(Nanoseconds(builder.st_mtim)));
    uint64_t hash = 14695981039346656037ull;
    for (const std::string& line : lines)
        for (char c : line + "\n")
            hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof(text), "%016" PRIx64, hash);
    return text;
}

std::string StampText(const ProjectBundleSource& source, const std::string& fingerprint)
{
    return std::string("form ") + FormName(source.form) + "\nbuilt from " + fingerprint + "\n";
}

// Every file and folder below `data` (links not followed) with what a write changes: kind, mode,
// inode, size, modification and change times; by path.
std::map<std::string, std::string> ListBundleData(const fs::path& data, std::string& why)
{
    std::map<std::string, std::string> entries;
    std::error_code error;
    auto add = [&](const fs::path& path, const std::string& name) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0)
        {
            why = path.string() + ": cannot be read";
            return;
        }
        std::ostringstream line;
        line << std::oct << info.st_mode << std::dec << " " << info.st_ino << " " << info.st_size << " "
             << Nanoseconds(info.st_mtim) << " " << Nanoseconds(info.st_ctim);
        entries[name] = line.str();
    };
    add(data, ".");
    for (fs::recursive_directory_iterator it(data, error), end; !error && it != end; it.increment(error))
        add(it->path(), fs::relative(it->path(), data).generic_string());
    if (error)
        why = data.string() + ": cannot be listed (" + error.message() + ")";
    return entries;
}

std::string ListingText(const std::map<std::string, std::string>& entries)
{
    std::string text;
    for (const auto& [name, line] : entries)
        text += name + "\t" + line + "\n";
    return text;
}

// Takes the write bits off `path` and everything below it.
void MakeReadOnly(const fs::path& path)
{
    std::error_code error;
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
        if (!it->is_symlink(error))
            fs::permissions(it->path(), write, fs::perm_options::remove, error);
    fs::permissions(path, write, fs::perm_options::remove, error);
}

// Removes a tree that may be read-only (a folder's entries go only while it is writable).
void RemoveBundleTree(const fs::path& path)
{
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error)))
        return;
    if (fs::is_directory(fs::symlink_status(path, error)))
    {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
        for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            if (it->is_directory(error) && !it->is_symlink(error))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(path, error);
}

std::string OutputTail(const fs::path& log)
{
    const std::string text = BundleFileText(log);
    return text.size() > 4000 ? "..." + text.substr(text.size() - 4000) : text;
}

// The VR form's sources: a copy of Content/ whose build settings list the test headset first.
std::string WriteVrSources(const fs::path& sources, const fs::path& copy)
{
    std::error_code error;
    fs::remove_all(copy, error);
    fs::copy(sources, copy, fs::copy_options::recursive, error);
    if (error)
        return copy.string() + ": the sources cannot be copied (" + error.message() + ")";
    const fs::path settings = copy / "engine" / "BuildSettings.json";
    std::string text = BundleFileText(settings);
    const size_t at = text.find("\"usesOnMouseEvents\"");
    if (at == std::string::npos)
        return settings.string() + ": no \"usesOnMouseEvents\" to put the VR devices before";
    text.insert(at, "\"enabledVRDevices\": [\"TestHeadset\", \"None\"],\n    ");
    std::ofstream(settings, std::ios::binary) << text;
    return "";
}
} // namespace

std::string BuildProjectData(const ProjectBundleSource& source, const fs::path& data, const fs::path& scratch)
{
    std::error_code error;
    fs::create_directories(scratch, error);
    fs::path sources = source.sources;
    if (source.form == ProjectBundleForm::Vr)
    {
        sources = scratch / "content-vr";
        if (std::string why = WriteVrSources(source.sources, sources); !why.empty())
            return why;
    }
    const fs::path log = scratch / "content-build.log";
    const int status = RunChildProgram({source.builder.string(), sources.string(), data.string()}, log, scratch);
    if (source.form == ProjectBundleForm::Vr)
        fs::remove_all(sources, error);
    if (status != 0)
        return source.builder.string() + " " + sources.string() + " " + data.string() + " failed with status " +
               std::to_string(status) + ":\n" + OutputTail(log);
    fs::remove(log, error);
    return "";
}

std::string BuildSharedProjectBundle(const ProjectBundleSource& source)
{
    const fs::path building = source.shared.string() + ".building";
    const fs::path previous = source.shared.string() + ".previous";
    // What an interrupted run left.
    RemoveBundleTree(building);
    RemoveBundleTree(previous);
    // Whatever happens next, no test may read the data built from older sources.
    std::error_code error;
    if (fs::exists(fs::symlink_status(source.shared, error)))
    {
        fs::rename(source.shared, previous, error);
        if (error)
            return source.shared.string() + ": cannot be moved aside (" + error.message() + ")";
    }
    RemoveBundleTree(previous);
    const std::string fingerprint = SourcesFingerprint(source);
    if (fingerprint.empty())
        return source.sources.string() + " or " + source.builder.string() + ": cannot be read";
    fs::create_directories(building, error);
    if (std::string why = BuildProjectData(source, building / "Data", building); !why.empty())
    {
        RemoveBundleTree(building);
        return why;
    }
    MakeReadOnly(building / "Data");
    std::string why;
    const std::map<std::string, std::string> listing = ListBundleData(building / "Data", why);
    if (!why.empty())
    {
        RemoveBundleTree(building);
        return why;
    }
    std::ofstream(building / "listing", std::ios::binary) << ListingText(listing);
    std::ofstream(building / "stamp", std::ios::binary) << StampText(source, fingerprint);
    fs::rename(building, source.shared, error);
    if (error)
    {
        RemoveBundleTree(building);
        return source.shared.string() + ": the built bundle cannot be put in place (" + error.message() + ")";
    }
    // Not again below Data: a change of mode is a change the listing would show.
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    for (const char* name : {"listing", "stamp", "."})
        fs::permissions(source.shared / name, write, fs::perm_options::remove, error);
    return "";
}

std::string SharedProjectBundleStale(const ProjectBundleSource& source)
{
    if (source.shared.empty())
        return std::string("the program's tests name no ") + FixtureName(source.form) +
               " fixture (quellin_tests ... FIXTURES " + FixtureName(source.form) + ")";
    const fs::path stamp = source.shared / "stamp";
    std::error_code error;
    if (!fs::exists(stamp, error))
        return source.shared.string() + " holds no built bundle (ctest builds it first: ctest -R " +
               (source.form == ProjectBundleForm::Vr ? "ProjectBundle.BuildVr" : "ProjectBundle.Build") + ")";
    const std::string fingerprint = SourcesFingerprint(source);
    if (fingerprint.empty() || BundleFileText(stamp) != StampText(source, fingerprint))
        return source.shared.string() + " was built from other sources or by another builder than " +
               source.sources.string() + " and " + source.builder.string() + " as they are now";
    return "";
}

std::string SharedProjectBundleChanges(const ProjectBundleSource& source)
{
    const std::string listingText = BundleFileText(source.shared / "listing");
    if (listingText.empty())
        return (source.shared / "listing").string() + ": missing or empty";
    std::map<std::string, std::string> built;
    std::istringstream lines(listingText);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            built[line.substr(0, tab)] = line.substr(tab + 1);
    }
    std::string why;
    const std::map<std::string, std::string> now = ListBundleData(source.shared / "Data", why);
    if (!why.empty())
        return why;
    std::string changes;
    for (const auto& [name, line] : built)
    {
        const auto found = now.find(name);
        if (found == now.end())
            changes += "  gone: " + name + "\n";
        else if (found->second != line)
            changes += "  changed: " + name + "\n";
    }
    for (const auto& [name, line] : now)
        if (built.count(name) == 0)
            changes += "  added: " + name + "\n";
    if (changes.empty())
        return "";
    return (source.shared / "Data").string() +
           " is the project's data shared by the tests of this run, to be read only; since it was built:\n" + changes;
}

std::string LinkProjectData(const ProjectBundleSource& source, const fs::path& data)
{
    if (source.shared.empty())
        return SharedProjectBundleStale(source);
    std::error_code error;
    fs::create_directories(data.parent_path(), error);
    // The folder a test made for its data (empty) makes way for the link.
    if (fs::is_directory(fs::symlink_status(data, error)) && fs::is_empty(data, error))
        fs::remove(data, error);
    if (fs::exists(fs::symlink_status(data, error)))
        return data.string() + ": already there";
    const std::string stale = SharedProjectBundleStale(source);
    if (stale.empty())
    {
        fs::create_directory_symlink(source.shared / "Data", data, error);
        if (error)
            return data.string() + ": cannot be linked to the shared data (" + error.message() + ")";
        return "";
    }
    std::fprintf(stderr, "project data: %s: building this test's own in %s\n", stale.c_str(), data.c_str());
    return BuildProjectData(source, data, data.parent_path());
}

std::string CopyProjectData(const ProjectBundleSource& source, const fs::path& data)
{
    if (source.shared.empty())
        return SharedProjectBundleStale(source);
    std::error_code error;
    fs::create_directories(data.parent_path(), error);
    if (fs::is_directory(fs::symlink_status(data, error)) && fs::is_empty(data, error))
        fs::remove(data, error);
    if (fs::exists(fs::symlink_status(data, error)))
        return data.string() + ": already there";
    const std::string stale = SharedProjectBundleStale(source);
    if (!stale.empty())
    {
        std::fprintf(stderr, "project data: %s: building this test's own in %s\n", stale.c_str(), data.c_str());
        return BuildProjectData(source, data, data.parent_path());
    }
    // Folder by folder and file by file: the copy is the test's own, writable whatever the shared
    // data's bits (a copied read-only folder would refuse its own files to a user other than root).
    const fs::path shared = source.shared / "Data";
    fs::create_directories(data, error);
    for (fs::recursive_directory_iterator it(shared, error), end; !error && it != end; it.increment(error))
    {
        const fs::path to = data / fs::relative(it->path(), shared);
        if (it->is_directory(error))
            fs::create_directories(to, error);
        else if (fs::copy_file(it->path(), to, error))
            fs::permissions(to, fs::perms::owner_write, fs::perm_options::add, error);
    }
    if (error)
        return data.string() + ": the shared data cannot be copied (" + error.message() + ")";
    return "";
}

std::string AddBuiltFiles(const ProjectBundleSource& source, const fs::path& extra, const fs::path& data,
                          const fs::path& scratch)
{
    const fs::path sources = scratch / "content";
    std::error_code error;
    fs::remove_all(scratch, error);
    fs::create_directories(sources, error);
    for (const char* part : {"engine", "contract", "lists"})
        fs::copy(source.sources / part, sources / part, fs::copy_options::recursive, error);
    fs::copy(extra, sources, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error)
        return sources.string() + ": the sources cannot be copied (" + error.message() + ")";
    const fs::path settings = sources / "engine" / "BuildSettings.json";
    std::string text = BundleFileText(settings);
    const size_t list = text.find("\"scenes\"");
    const size_t open = text.find('[', list), close = text.find(']', list);
    if (list == std::string::npos || open == std::string::npos || close == std::string::npos || close < open)
        return settings.string() + ": no scene list";
    std::ofstream(settings, std::ios::binary) << text.substr(0, open + 1) << text.substr(close);
    ProjectBundleSource partial = source;
    partial.sources = sources;
    partial.form = ProjectBundleForm::Game;
    const fs::path built = scratch / "Data";
    if (std::string why = BuildProjectData(partial, built, scratch); !why.empty())
        return why;
    size_t added = 0;
    for (fs::recursive_directory_iterator it(built, error), end; !error && it != end; it.increment(error))
    {
        const fs::path to = data / fs::relative(it->path(), built);
        if (fs::exists(to, error))
            continue;
        if (it->is_directory(error))
            fs::create_directories(to, error);
        else if (fs::copy_file(it->path(), to, error))
            ++added;
    }
    if (error)
        return data.string() + ": the built files cannot be added (" + error.message() + ")";
    if (added == 0)
        return extra.string() + ": its build wrote no file that " + data.string() + " lacks";
    fs::remove_all(scratch, error);
    return "";
}
