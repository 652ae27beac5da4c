// The project's data (Content/ written by quellin-content) built once per test run and shared by
// the end-to-end tests that only read it.
//
// The CTest fixture project_bundle (its set-up test ProjectBundle.Build runs quellin-test-bundle)
// builds it into the build tree, `build/test-bundle/Data`; project_bundle_vr
// (ProjectBundle.BuildVr) builds the VR form into `build/test-bundle-vr/Data`: a copy of Content/
// whose build settings name the test headset first. Each is written into a scratch folder, made
// read-only and only then renamed into place with its stamp, so that a failed or interrupted build
// never leaves half a bundle. The clean-up tests (ProjectBundle.Unchanged, ProjectBundle.VrUnchanged)
// fail naming every file that changed, appeared or went since: a root run writes through the
// missing write bits.
//
// A test program names the fixture in quellin_tests(... FIXTURES project_bundle), which defines
// QUELLIN_PROJECT_BUNDLE (QUELLIN_PROJECT_VR_BUNDLE) to the folder; the program also defines
// QUELLIN_CONTENT_BUILDER and QUELLIN_CONTENT_SOURCES. A test then takes the data with
//
//     ASSERT_EQ(ProvideProjectData(root / "bundle" / "Data"), "");
//
// which links its own `bundle/Data` to the shared data. Without ctest (the program run by hand) a
// shared bundle may be missing or built from older sources or an older builder: the test then
// builds its own data there, as it would have without the fixture, and says why on standard error.
// A test that changes the data (damages a file, adds one, builds a variant of the sources) never
// writes through the link: it builds its own, or copies the shared data (CopyProjectData) into its
// own folder and changes the copy.
#pragma once

#include <filesystem>
#include <string>

enum class ProjectBundleForm
{
    Game,
    Vr, // the build settings name the test headset first
};

// What a form's shared bundle is built from, and where it lives.
struct ProjectBundleSource
{
    std::filesystem::path builder; // quellin-content
    std::filesystem::path sources; // Content/
    std::filesystem::path shared;  // the shared bundle: its Data/, stamp and listing
    ProjectBundleForm form = ProjectBundleForm::Game;
};

// Builds the form's data into `data` (a VR form's copy of the sources goes into `scratch`, removed
// after). Answers "" or what failed, with the end of the builder's output.
std::string BuildProjectData(const ProjectBundleSource& source, const std::filesystem::path& data,
                             const std::filesystem::path& scratch);

// The fixture's set-up: the form's data built beside `source.shared`, made read-only with its stamp
// and its listing, then renamed into place over the previous one. "" or what failed; on a failure
// the previous bundle is gone too, so that no test reads data older than the sources.
std::string BuildSharedProjectBundle(const ProjectBundleSource& source);

// "" when the shared bundle's stamp says it was built from the sources and the builder as they are
// now (their files' sizes and times); otherwise why it cannot serve.
std::string SharedProjectBundleStale(const ProjectBundleSource& source);

// The fixture's clean-up: every file and folder of the shared data against the listing taken when
// it was built. "" or the paths that changed, appeared or went.
std::string SharedProjectBundleChanges(const ProjectBundleSource& source);

// Makes `data` the project's data for one test: a link to the shared bundle's Data while that is
// current, otherwise data built there by the test itself (the reason on standard error). "" or
// what failed.
std::string LinkProjectData(const ProjectBundleSource& source, const std::filesystem::path& data);

// Copies the project's data into `data`, writable, for a test that changes it: the shared data
// while it is current, otherwise a build of its own. "" or what failed.
std::string CopyProjectData(const ProjectBundleSource& source, const std::filesystem::path& data);

// Adds to a test's own copy of the data (`data`) the files that sources of a kind that writes files
// of its own, beside the asset files (movies/ for Raw/), build into: `extra` is built together with
// the project's sources that every build needs (engine/ listing no scene, contract/, lists/) in
// `scratch`, and what that build writes that `data` lacks is copied in. The whole project built
// with `extra` would write the same files. "" or what failed.
std::string AddBuiltFiles(const ProjectBundleSource& source, const std::filesystem::path& extra,
                          const std::filesystem::path& data, const std::filesystem::path& scratch);

#if defined(QUELLIN_CONTENT_BUILDER) && defined(QUELLIN_CONTENT_SOURCES)
// The program's own fixture folders; a form whose fixture the program does not name has none.
inline ProjectBundleSource ProjectBundleOf(ProjectBundleForm form = ProjectBundleForm::Game)
{
    std::filesystem::path shared;
#if defined(QUELLIN_PROJECT_BUNDLE)
    if (form == ProjectBundleForm::Game)
        shared = QUELLIN_PROJECT_BUNDLE;
#endif
#if defined(QUELLIN_PROJECT_VR_BUNDLE)
    if (form == ProjectBundleForm::Vr)
        shared = QUELLIN_PROJECT_VR_BUNDLE;
#endif
    return {QUELLIN_CONTENT_BUILDER, QUELLIN_CONTENT_SOURCES, shared, form};
}

inline std::string ProvideProjectData(const std::filesystem::path& data,
                                      ProjectBundleForm form = ProjectBundleForm::Game)
{
    return LinkProjectData(ProjectBundleOf(form), data);
}

inline std::string AddBuiltFilesToProjectData(const std::filesystem::path& extra, const std::filesystem::path& data,
                                              const std::filesystem::path& scratch)
{
    return AddBuiltFiles(ProjectBundleOf(), extra, data, scratch);
}

inline std::string ProvideProjectDataCopy(const std::filesystem::path& data,
                                          ProjectBundleForm form = ProjectBundleForm::Game)
{
    return CopyProjectData(ProjectBundleOf(form), data);
}
#endif
