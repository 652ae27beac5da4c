#include "Tools/ContentBuilder/TermSource.h"

#include <map>
#include <string>
#include <vector>

#include "Game/DataBinding/LocalizationService.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/SceneBuilder.h"
#include "scriptrt/Reflection.h"

namespace
{
using scriptrt::Ref;
using System::String;
using Terms = Localization::LocalizationManager::Terms;

constexpr const char* kEnglishFolder = "loc/english/";

// The English files' terms: each file's by its stem, and all of them together.
struct EnglishTerms
{
    std::map<std::string, Ref<Terms>> byFile;
    Ref<Terms> all;
};

std::string ReadEnglish(const ContentBuild& build, EnglishTerms& english)
{
    english.all = Terms::New();
    for (const TextResource& text : build.texts)
    {
        if (text.path.compare(0, std::strlen(kEnglishFolder), kEnglishFolder) != 0)
            continue;
        Ref<Terms> terms = Terms::New();
        Ref<String> content = String::FromUTF8(text.text);
        if (!Localization::LocalizationManager::ReadLanguageFile(String::FromUTF8(text.name), content, terms))
            return text.where + ": not a well-formed language file";
        // The game loads every file of a language into one table and keeps a key's first value,
        // so a key in two files would show one file's text where the other's was meant.
        for (const auto& [file, earlier] : english.byFile)
            for (Ref<String> key : *terms->get_Keys())
                if (earlier->ContainsKey(key))
                    return text.where + ": the term " + QuoteForMessage(key->ToUTF8()) +
                           " is also in the language file " + QuoteForMessage(file) +
                           " (one table holds every file of a language: keep one)";
        if (!Localization::LocalizationManager::ReadLanguageFile(String::FromUTF8(text.name), content, english.all))
            return text.where + ": not a well-formed language file";
        english.byFile[text.name] = terms;
    }
    return std::string();
}

std::string Missing(const std::string& where, CodeBehaviour& behaviour, const std::string& member,
                    const std::string& term, const std::string& table)
{
    GameObject* owner = behaviour.GetGameObjectPtr();
    Ref<System::Object> instance(reinterpret_cast<System::Object*>(behaviour.GetInstance()));
    return where + ": " + QuoteForMessage(owner != nullptr ? owner->GetName() : behaviour.GetName()) + ": " +
           instance->GetType()->get_FullName()->ToUTF8() + "." + member + ": the term " + QuoteForMessage(term) +
           " is not in the English language files (Content/loc/English" + (table.empty() ? "" : "/" + table) + ")";
}

std::string CheckBehaviour(const std::string& file, CodeBehaviour& behaviour, const EnglishTerms& english)
{
    auto* native = reinterpret_cast<System::Object*>(behaviour.GetInstance());
    if (native == nullptr)
        return std::string();
    Ref<System::Object> instance(native);
    Ref<System::Type> type = instance->GetType();
    using System::Reflection::BindingFlags;
    Ref<System::Type> stringType = scriptrt::typeof<String>();
    for (const Ref<System::Reflection::FieldInfo>& field :
         *type->GetFields(BindingFlags::Public | BindingFlags::Instance))
    {
        if (!field->IsDefined(scriptrt::typeof<Localization::TermAttribute>(), true))
            continue;
        Ref<System::Object> value = field->GetValue(instance);
        std::vector<Ref<String>> terms;
        if (field->get_FieldType().object() == stringType.object())
            terms.push_back(scriptrt::Cast<String>(value));
        else if (auto array = scriptrt::Cast<scriptrt::Array<Ref<String>>>(value); array != nullptr)
            for (int32_t i = 0; i < array->get_Length(); ++i)
                terms.push_back((*array)[i]);
        for (const Ref<String>& term : terms)
            if (!String::IsNullOrEmpty(term) && !english.all->ContainsKey(term))
                return Missing(file, behaviour, field->get_Name()->ToUTF8(), term->ToUTF8(), std::string());
    }
    // The keys Localize fills the behaviour's marked members with.
    const auto flags = BindingFlags::Public | BindingFlags::Instance | BindingFlags::Static;
    auto check = [&](Ref<System::Reflection::MemberInfo> member) -> std::string {
        auto markers = member->GetCustomAttributes(scriptrt::typeof<Game::LocalizedAttribute>(), true);
        if (markers->get_Length() == 0)
            return std::string();
        Ref<Game::LocalizedAttribute> marker = scriptrt::Cast<Game::LocalizedAttribute>((*markers)[0]);
        if (String::IsNullOrEmpty(marker->Key))
            return std::string();
        const std::string table = String::IsNullOrEmpty(marker->Table) ? std::string() : marker->Table->ToUTF8();
        Ref<Terms> terms = english.all;
        if (!table.empty())
        {
            auto found = english.byFile.find(table);
            terms = found == english.byFile.end() ? nullptr : found->second;
        }
        if (terms == nullptr || !terms->ContainsKey(marker->Key))
            return Missing(file, behaviour, member->get_Name()->ToUTF8(), marker->Key->ToUTF8(), table);
        return std::string();
    };
    for (const Ref<System::Reflection::FieldInfo>& field : *type->GetFields(flags))
        if (std::string failed = check(field); !failed.empty())
            return failed;
    for (const Ref<System::Reflection::PropertyInfo>& property : *type->GetProperties(flags))
        if (std::string failed = check(property); !failed.empty())
            return failed;
    return std::string();
}

std::string CheckTerms(ContentBuild& build)
{
    EnglishTerms english;
    if (std::string failed = ReadEnglish(build, english); !failed.empty())
        return failed;
    // The prefabs' objects by their source files; the shared files hold nothing else that has
    // behaviours but the script assets of the resources.
    for (const auto& [name, prefab] : build.prefabs->byName)
    {
        const bool resource = prefab.builder == build.resourceAssets.get();
        const std::string where =
            CutForMessage((build.source / (resource ? "resources" : "prefabs") / (name + ".json")).string());
        for (Object* object : prefab.objects)
            if (auto* behaviour = dynamic_cast<CodeBehaviour*>(object); behaviour != nullptr)
                if (std::string failed = CheckBehaviour(where, *behaviour, english); !failed.empty())
                    return failed;
    }
    for (const ResourceObject& asset : build.resourceObjects)
        if (auto* behaviour = dynamic_cast<CodeBehaviour*>(asset.object); behaviour != nullptr)
            if (std::string failed = CheckBehaviour(CutForMessage(asset.where), *behaviour, english); !failed.empty())
                return failed;
    for (const auto& scene : build.scenes)
        for (const auto& [object, localID] : scene->Objects())
            if (auto* behaviour = dynamic_cast<CodeBehaviour*>(object); behaviour != nullptr)
                if (std::string failed = CheckBehaviour(scene->Where(), *behaviour, english); !failed.empty())
                    return failed;
    return std::string();
}
} // namespace

ContentKind TermSourceKind()
{
    return {"terms",
            "the behaviours of scenes/ and prefabs/ (and resources/); loc/English (the language files)",
            "nothing: a check",
            "every value of a field marked Localization.TermAttribute and every Game.LocalizedAttribute key of a "
            "behaviour's class has an English text (in the attribute's table, when it names one)",
            "nothing",
            {"prefabs", "scenes", "lists"},
            &CheckTerms};
}
