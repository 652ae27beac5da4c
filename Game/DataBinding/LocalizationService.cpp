#include "Game/DataBinding/LocalizationService.h"

#include "Game/DataBinding/EventAggregator.h"
#include "Game/Lists/CsvReader.h"
#include "Generated/DataBindingTexts.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/SerializeField.h"
#include "scriptrt/Box.h"
#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Xml.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::TextAsset;

using System::String;
namespace Texts = DataBindingTexts;

void LocalizationService::ctor()
{
    DefaultLanguage = int32_t(QuellinEngine::SystemLanguage::English);
    language = DefaultLanguage;
    supportedLanguages = Languages::New(1);
    (*supportedLanguages)[0] = DefaultLanguage;
    // Both tables exist from the start, so a look-up before any file is loaded finds nothing
    // rather than failing.
    tables = TableMap::New();
    texts = Table::New();
}

Ref<LocalizationService> LocalizationService::get_Instance()
{
    Ref<LocalizationService>& instance = S().instance;
    if (instance != nullptr && QuellinEngine::Object::op_Implicit(instance))
        return instance;
    Debug::Log(Texts::LocLoading());
    instance = QuellinEngine::Resources::Load<LocalizationService>(Texts::LocResourcePath());
    if (instance == nullptr)
    {
        Debug::LogError(Texts::LocMissingAsset());
        return nullptr;
    }
    if (instance->tables == nullptr)
        instance->tables = TableMap::New();
    if (instance->texts == nullptr)
        instance->texts = Table::New();
    instance->LoadLanguageFiles();
    return instance;
}

Ref<String> LocalizationService::LanguageName(int32_t value)
{
    return scriptrt::Box(QuellinEngine::SystemLanguage(value))->ToString();
}

bool LocalizationService::Supports(int32_t value)
{
    if (supportedLanguages != nullptr)
        for (int32_t i = 0; i < supportedLanguages->get_Length(); ++i)
            if ((*supportedLanguages)[i] == value)
                return true;
    return false;
}

Ref<String> LocalizationService::LanguagePreferenceKey()
{
    return Texts::LocLanguagePreference();
}

void LocalizationService::set_Language(int32_t value)
{
    if (!Supports(value))
    {
        Debug::LogError(Texts::LocUnsupportedLanguage());
        value = DefaultLanguage;
    }
    bool changed = value != language;
    language = value;
    if (changed && S().instance.object() == this)
    {
        LoadLanguageFiles();
        // The term translations follow the service's language: both read the same files.
        Localization::LocalizationManager::set_CurrentLanguage(LanguageName(value));
    }
    if (!QuellinEngine::Application::get_isPlaying())
        return;
    QuellinEngine::PlayerPrefs::SetInt(LanguagePreferenceKey(), value);
    QuellinEngine::PlayerPrefs::Save();
    EventAggregator::Publish(GetType(), Ref<System::Object>(this), nullptr);
}

Ref<String> LocalizationService::GetText(Ref<String> key)
{
    return GetText(key, String::Empty());
}

Ref<String> LocalizationService::GetText(Ref<String> key, Ref<String> fallback)
{
    Ref<String> text;
    if (key != nullptr && texts->TryGetValue(key, text))
        return text;
    Debug::LogWarning(
        String::Concat(Texts::LocMissingKeyLead(), LanguageName(language), Texts::LocMissingKeyConnector(), key));
    return fallback;
}

Ref<String> LocalizationService::GetTableText(Ref<String> table, Ref<String> key)
{
    return GetTableText(table, key, String::Empty());
}

Ref<String> LocalizationService::GetTableText(Ref<String> table, Ref<String> key, Ref<String> fallback)
{
    Ref<Table> entries;
    if (table == nullptr || !tables->TryGetValue(table, entries))
    {
        Debug::LogWarning(String::Concat(Texts::LocMissingTable(), table));
        return fallback;
    }
    Ref<String> text;
    if (key != nullptr && entries->TryGetValue(key, text))
        return text;
    Debug::LogWarning(String::Concat(Texts::LocMissingTableKey(), key));
    return fallback;
}

Ref<LocalizePlan> LocalizationService::PlanOf(Ref<System::Type> type)
{
    using Plans = System::Collections::Generic::Dictionary<Ref<System::Type>, Ref<LocalizePlan>>;
    Ref<Plans>& plans = S().plans;
    if (plans == nullptr)
        plans = Plans::New();
    Ref<LocalizePlan> plan;
    if (plans->TryGetValue(type, plan))
        return plan;
    plan = LocalizePlan::New();
    plan->fields = System::Collections::Generic::List<Ref<System::Reflection::FieldInfo>>::New();
    plan->fieldMarkers = System::Collections::Generic::List<Ref<LocalizedAttribute>>::New();
    plan->properties = System::Collections::Generic::List<Ref<System::Reflection::PropertyInfo>>::New();
    plan->propertyMarkers = System::Collections::Generic::List<Ref<LocalizedAttribute>>::New();
    plan->notStrings = System::Collections::Generic::List<Ref<String>>::New();
    using System::Reflection::BindingFlags;
    const BindingFlags flags = BindingFlags::Public | BindingFlags::Instance | BindingFlags::Static;
    Ref<System::Type> stringType = scriptrt::typeof<String>();
    for (const Ref<System::Reflection::FieldInfo>& field : *type->GetFields(flags))
    {
        auto markers = field->GetCustomAttributes(scriptrt::typeof<LocalizedAttribute>(), true);
        if (markers->get_Length() == 0)
            continue;
        if (field->get_FieldType().object() != stringType.object())
        {
            plan->notStrings->Add(field->get_Name());
            continue;
        }
        plan->fields->Add(field);
        plan->fieldMarkers->Add(scriptrt::Cast<LocalizedAttribute>((*markers)[0]));
    }
    for (const Ref<System::Reflection::PropertyInfo>& property : *type->GetProperties(flags))
    {
        auto markers = property->GetCustomAttributes(scriptrt::typeof<LocalizedAttribute>(), true);
        if (markers->get_Length() == 0)
            continue;
        if (property->get_PropertyType().object() != stringType.object() || !property->get_CanWrite())
        {
            plan->notStrings->Add(property->get_Name());
            continue;
        }
        plan->properties->Add(property);
        plan->propertyMarkers->Add(scriptrt::Cast<LocalizedAttribute>((*markers)[0]));
    }
    plans->Add(type, plan);
    return plan;
}

void LocalizationService::Localize(Ref<System::Object> target)
{
    if (target == nullptr)
        return;
    // A type's marked members are looked up once: reflection over attributes is the slow part.
    Ref<LocalizePlan> plan = PlanOf(target->GetType());
    for (const Ref<String>& name : *plan->notStrings)
        Debug::LogError(String::Concat(Texts::LocNotString(), name));
    auto textOf = [&](const Ref<LocalizedAttribute>& marker, Ref<String> current) {
        Ref<String> fallback = String::IsNullOrEmpty(marker->Default) ? current : marker->Default;
        return String::IsNullOrEmpty(marker->Table) ? GetText(marker->Key, fallback)
                                                    : GetTableText(marker->Table, marker->Key, fallback);
    };
    static_assert(sizeof(Ref<String>) == sizeof(String*), "a string field is one reference");
    for (int32_t i = 0; i < plan->fields->get_Count(); ++i)
    {
        Ref<System::Reflection::FieldInfo> field = plan->fields->get_Item(i);
        // The plan is of the target's own type, so the field's slot is at its recorded place:
        // read and written there directly rather than through two reflective calls.
        const scriptrt::FieldInfo* record = field->Record();
        Ref<String>* slot = nullptr;
        if (record != nullptr)
            slot = record->IsStatic()
                       ? static_cast<Ref<String>*>(record->staticAddress != nullptr ? record->staticAddress() : nullptr)
                       : reinterpret_cast<Ref<String>*>(reinterpret_cast<char*>(target.object()) + record->offset);
        if (slot != nullptr)
            *slot = textOf(plan->fieldMarkers->get_Item(i), *slot);
        else
            field->SetValue(target,
                            textOf(plan->fieldMarkers->get_Item(i), scriptrt::Cast<String>(field->GetValue(target))));
    }
    for (int32_t i = 0; i < plan->properties->get_Count(); ++i)
    {
        Ref<System::Reflection::PropertyInfo> property = plan->properties->get_Item(i);
        property->SetValue(
            target,
            textOf(plan->propertyMarkers->get_Item(i), scriptrt::Cast<String>(property->GetValue(target, nullptr))),
            nullptr);
    }
}

void LocalizationService::AddEntry(Ref<String> file, Ref<Table> table, Ref<String> key, Ref<String> text)
{
    // Add raises on a key the file already brought: the file's fault ends its loading.
    if (table != nullptr)
        table->Add(key, text);
    if (texts->ContainsKey(key))
    {
        if (table == nullptr)
            texts->Add(key, text); // a key-only row repeating a loaded key: a fault of the file
        Debug::LogWarning(String::Concat(Texts::LocDuplicateLead(), file, Texts::LocDuplicateConnector(), key));
        return;
    }
    texts->Add(key, text);
}

void LocalizationService::LoadFailed(Ref<String> file, Ref<System::Exception> fault)
{
    Debug::LogError(Ref<System::Object>(fault));
    Debug::LogError(
        String::Concat(Texts::LocLoadFailedLead(), LanguageName(language), Texts::LocLoadFailedConnector(), file));
}

void LocalizationService::LoadXml(Ref<TextAsset> asset)
{
    LoadXmlText(asset->get_name(), asset->get_text());
}

void LocalizationService::LoadCsv(Ref<TextAsset> asset)
{
    LoadCsvText(asset->get_name(), asset->get_text());
}

void LocalizationService::LoadXmlText(Ref<String> file, Ref<String> text)
{
    try
    {
        Ref<Table> table = Table::New();
        tables->Add(file, table);
        auto document = System::Xml::XmlDocument::New();
        document->LoadXml(text);
        Ref<System::Xml::XmlNodeList> entries = document->GetElementsByTagName(Texts::LocEntryElement());
        for (int32_t i = 0; i < entries->get_Count(); ++i)
        {
            Ref<System::Xml::XmlNode> entry = entries->Item(i);
            Ref<System::Xml::XmlAttributeCollection> attributes = entry->get_Attributes();
            Ref<System::Xml::XmlAttribute> key = attributes == nullptr ? nullptr : attributes->get_ItemOf(0);
            if (key == nullptr)
                continue;
            AddEntry(file, table, key->get_Value(), entry->get_InnerText()->Trim());
        }
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        LoadFailed(file, e.get());
    }
}

void LocalizationService::LoadCsvText(Ref<String> file, Ref<String> text)
{
    try
    {
        Ref<Table> table = Table::New();
        tables->Add(file, table);
        Ref<CsvReader::Rows> rows = CsvReader::Parse(text);
        Ref<String> newLine = String::FromUTF8("\n");
        for (const Ref<CsvReader::Row>& row : *rows)
        {
            if (row == nullptr || row->get_Length() == 0)
                continue;
            if (row->get_Length() == 1)
                AddEntry(file, nullptr, (*row)[0], String::Empty());
            else
                AddEntry(file, table, (*row)[0], (*row)[1]->Replace(Texts::LocLineBreak(), newLine));
        }
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        LoadFailed(file, e.get());
    }
}

void LocalizationService::LoadLanguageFiles()
{
    tables = TableMap::New();
    texts = Table::New();
    Ref<String> folder = String::Concat(Texts::LocLanguageFolder(), LanguageName(language));
    auto assets = QuellinEngine::Resources::LoadAll<TextAsset>(folder);
    if (assets == nullptr)
        return;
    for (int32_t i = 0; i < assets->get_Length(); ++i)
    {
        Ref<TextAsset> asset = (*assets)[i];
        Ref<String> text = asset == nullptr ? nullptr : asset->get_text();
        if (text == nullptr)
            continue;
        if (text->TrimStart()->StartsWith(String::FromUTF8("<")))
            LoadXmlText(asset->get_name(), text);
        else
            LoadCsvText(asset->get_name(), text);
    }
}

void LocalizationService::TestAllLanguages()
{
    for (int32_t i = 0; supportedLanguages != nullptr && i < supportedLanguages->get_Length(); ++i)
        Debug::Log(String::Concat(LanguageName((*supportedLanguages)[i]), String::FromUTF8(": "),
                                  String::Concat(scriptrt::Box(tables->get_Count())->ToString(), Texts::LocTestTables(),
                                                 scriptrt::Box(texts->get_Count())->ToString())));
}
} // namespace Game

SCRIPT_REFLECT(Game::LocalizedAttribute, "Game", SCRIPT_FIELD(Table), SCRIPT_FIELD(Key), SCRIPT_FIELD(Default),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>, scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>, scriptrt::Ref<System::String>,
                                            scriptrt::Ref<System::String>)));
SCRIPT_REFLECT(Game::LocalizePlan, "Game", SCRIPT_FIELD(fields), SCRIPT_FIELD(fieldMarkers), SCRIPT_FIELD(properties),
               SCRIPT_FIELD(propertyMarkers), SCRIPT_FIELD(notStrings));
SCRIPT_REFLECT(Game::LocalizationService, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Mvvm/Services/LocalizationService"_s),
               SCRIPT_ATTR(Game::RetainAttribute, true), SCRIPT_METHOD(ctor), SCRIPT_FIELD(DefaultLanguage),
               SCRIPT_PRIVATE_FIELD(supportedLanguages, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(tables), SCRIPT_PRIVATE_FIELD(texts), SCRIPT_PRIVATE_FIELD(language),
               SCRIPT_PROPERTY(Instance), SCRIPT_PROPERTY(Language), SCRIPT_PROPERTY(SupportedLanguages),
               SCRIPT_METHOD(Supports), SCRIPT_METHOD(LanguagePreferenceKey), SCRIPT_PROPERTY(Tables),
               SCRIPT_PROPERTY(Texts),
               SCRIPT_METHOD_SIG(GetText, scriptrt::Ref<System::String>(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(GetText, scriptrt::Ref<System::String>(scriptrt::Ref<System::String>,
                                                                        scriptrt::Ref<System::String>)),
               SCRIPT_METHOD(Localize), SCRIPT_METHOD(LoadXml), SCRIPT_METHOD(LoadCsv), SCRIPT_METHOD(LoadXmlText),
               SCRIPT_METHOD(LoadCsvText), SCRIPT_METHOD(LoadLanguageFiles), SCRIPT_METHOD(TestAllLanguages));
