#include "Game/AppFlow/MailingListClient.h"

#include "Game/Toolkit/JsonCodec.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/WWW.h"
#include "ScriptAPI/WebFormBuilder.h"
#include "scriptrt/Box.h"
#include "scriptrt/IO.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using System::String;

namespace
{
constexpr const char* kObjectName = "MailingListClient";
constexpr const char* kSettingsFile = "mailing-list.json";
constexpr const char* kPlaceholder = "{dc}";
constexpr const char* kSubscribeMethod = "lists/subscribe.json";
constexpr const char* kListListsMethod = "lists/list.json";
// The service's field names.
constexpr const char* kEmailField = "email[email]";
constexpr const char* kFirstNameField = "merge_vars[FNAME]";
constexpr const char* kLastNameField = "merge_vars[LNAME]";
constexpr const char* kExtraAField = "merge_vars[groupings][0][name]";
constexpr const char* kExtraBField = "merge_vars[groupings][0][groups]";
constexpr const char* kApiKeyField = "apikey";
constexpr const char* kListIdField = "id";
constexpr const char* kErrorsMember = "errors";
constexpr const char* kCodeMember = "code";
constexpr const char* kListMember = "data";
constexpr const char* kListIdMember = "id";
constexpr const char* kListNameMember = "name";

Ref<String> Text(const char* text)
{
    return String::FromUTF8(text);
}

bool IsEmpty(const Ref<String>& text)
{
    return String::IsNullOrEmpty(text);
}

// A member of a decoded JSON object, null when the answer is no object or lacks it.
Ref<System::Object> Member(const Ref<System::Object>& answer, const char* name)
{
    Ref<JsonCodec::ObjectValue> object = scriptrt::As<JsonCodec::ObjectValue>(answer);
    if (object == nullptr || !object->ContainsKey(Text(name)))
        return nullptr;
    return object->get_Item(Text(name));
}

// The children of a member: the entries of a list, the values of an object, or a single value.
Ref<JsonCodec::ArrayValue> Children(const Ref<System::Object>& value)
{
    Ref<JsonCodec::ArrayValue> children = JsonCodec::ArrayValue::New();
    if (value == nullptr)
        return children;
    if (Ref<JsonCodec::ArrayValue> list = scriptrt::As<JsonCodec::ArrayValue>(value))
        return list;
    if (Ref<JsonCodec::ObjectValue> object = scriptrt::As<JsonCodec::ObjectValue>(value))
    {
        for (auto pair : *object)
            children->Add(pair.Value);
        return children;
    }
    children->Add(value);
    return children;
}

Ref<String> TextOf(const Ref<System::Object>& value)
{
    return value != nullptr ? value->ToString() : String::Empty();
}

Ref<String> SettingText(const Ref<System::Object>& settings, const char* name)
{
    Ref<System::Object> value = Member(settings, name);
    return value != nullptr ? value->ToString() : nullptr;
}
} // namespace

Ref<MailingListClient> MailingListClient::GetOrCreate()
{
    Ref<QuellinEngine::GameObject> holder = QuellinEngine::GameObject::Find(Text(kObjectName));
    if (holder == nullptr)
        holder = QuellinEngine::GameObject::New(Text(kObjectName));
    Ref<MailingListClient> client = holder->GetComponent<MailingListClient>();
    if (client == nullptr)
    {
        client = holder->AddComponent<MailingListClient>();
        client->LoadSettings();
    }
    return client;
}

Ref<String> MailingListClient::SettingsPath()
{
    if (!IsEmpty(S().settingsPath))
        return S().settingsPath;
    // The caches folder lies in the container's Library folder.
    Ref<String> caches = QuellinEngine::Application::get_temporaryCachePath();
    if (IsEmpty(caches))
        return nullptr;
    return System::IO::Path::Combine(System::IO::Path::GetDirectoryName(caches), Text(kSettingsFile));
}

bool MailingListClient::LoadSettings()
{
    Ref<String> path = SettingsPath();
    if (IsEmpty(path) || !System::IO::File::Exists(path))
        return false;
    Ref<System::Object> settings;
    try
    {
        settings = JsonCodec::Decode(System::IO::File::ReadAllText(path));
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        Debug::LogError(String::Concat("The mailing-list settings could not be read: "_s, e->get_Message()));
        return false;
    }
    if (scriptrt::As<JsonCodec::ObjectValue>(settings) == nullptr)
    {
        Debug::LogError(String::Concat("The mailing-list settings are no JSON object: "_s, path));
        return false;
    }
    apiKey = SettingText(settings, "apiKey");
    listId = SettingText(settings, "listId");
    dataCenter = SettingText(settings, "dataCenter");
    extraA = SettingText(settings, "extraA");
    extraB = SettingText(settings, "extraB");
    S().addressTemplate = SettingText(settings, "addressTemplate");
    S().infoPage = SettingText(settings, "infoPage");
    return true;
}

void MailingListClient::Configure(Ref<String> key, Ref<String> list, Ref<String> centre, Ref<String> first,
                                  Ref<String> second)
{
    if (!IsEmpty(key))
        apiKey = key;
    if (!IsEmpty(list))
        listId = list;
    if (!IsEmpty(centre))
        dataCenter = centre;
    if (!IsEmpty(first))
        extraA = first;
    if (!IsEmpty(second))
        extraB = second;
}

void MailingListClient::SplitKey()
{
    if (apiKey == nullptr || apiKey->IndexOf(u'-') <= 0)
        return;
    Ref<scriptrt::Array<Ref<String>>> parts = apiKey->Split(u'-');
    apiKey = (*parts)[0];
    dataCenter = (*parts)[1];
}

void MailingListClient::Start()
{
    SplitKey();
    if (listListsOnStart)
        ListLists();
}

void MailingListClient::Subscribe(Ref<String> firstName, Ref<String> lastName, Ref<String> email,
                                  Ref<AnswerCallback> onAnswer)
{
    requestFields = Fields::New();
    requestFields->set_Item(Text(kEmailField), email != nullptr ? email : String::Empty());
    requestFields->set_Item(Text(kFirstNameField), firstName != nullptr ? firstName : String::Empty());
    requestFields->set_Item(Text(kLastNameField), lastName != nullptr ? lastName : String::Empty());
    if (!IsEmpty(extraA) && !IsEmpty(extraB))
    {
        requestFields->set_Item(Text(kExtraAField), extraA);
        requestFields->set_Item(Text(kExtraBField), extraB);
    }
    methodPath = Text(kSubscribeMethod);
    callback = onAnswer;
    try
    {
        StartCoroutine(RequestRoutine());
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        Debug::LogWarning(String::Concat("The subscription could not be started: "_s, e->get_Message()));
    }
}

void MailingListClient::ListLists()
{
    requestFields = Fields::New();
    requestFields->set_Item("start"_s, scriptrt::Box(int32_t(0))->ToString());
    requestFields->set_Item("limit"_s, scriptrt::Box(int32_t(25))->ToString());
    requestFields->set_Item("sort_field"_s, "created"_s);
    requestFields->set_Item("sort_dir"_s, "DESC"_s);
    methodPath = Text(kListListsMethod);
    callback = scriptrt::Bind<&MailingListClient::LogLists>(this);
    StartCoroutine(RequestRoutine());
}

void MailingListClient::LogLists(Ref<System::Object> answer)
{
    Ref<JsonCodec::ArrayValue> lists = Children(Member(answer, kListMember));
    for (int32_t i = 0; i < lists->get_Count(); ++i)
    {
        Ref<System::Object> list = lists->get_Item(i);
        Debug::Log(String::Concat(TextOf(Member(list, kListIdMember)), " - "_s, TextOf(Member(list, kListNameMember))));
    }
}

Ref<String> MailingListClient::Address(Ref<String> centre, Ref<String> method)
{
    for (int32_t i = 0; i < centre->get_Length(); ++i)
    {
        const char16_t c = centre->get_Chars(i);
        const bool letterOrDigit = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!letterOrDigit)
        {
            Debug::LogError(
                String::Concat("The mailing list's data centre may hold letters and digits only: "_s, centre));
            return nullptr;
        }
    }
    Ref<String> pattern = S().addressTemplate;
    // The service is reached over HTTPS; plain HTTP only on this machine (a local test service).
    const bool secure = !IsEmpty(pattern) && pattern->StartsWith("https://"_s);
    const bool local =
        !IsEmpty(pattern) && (pattern->StartsWith("http://127.0.0.1"_s) || pattern->StartsWith("http://localhost"_s));
    if (IsEmpty(pattern) || pattern->IndexOf(Text(kPlaceholder)) < 0 || !(secure || local))
    {
        Debug::LogError("The mailing list's address template must be an HTTPS address with a data-centre place"_s);
        return nullptr;
    }
    return String::Concat(pattern->Replace(Text(kPlaceholder), centre), method);
}

Ref<System::Object> MailingListClient::FailureAnswer(Ref<String> reason)
{
    Ref<JsonCodec::ObjectValue> answer = JsonCodec::ObjectValue::New();
    Ref<JsonCodec::ArrayValue> errors = JsonCodec::ArrayValue::New();
    errors->Add(reason);
    answer->set_Item(Text(kErrorsMember), errors);
    Ref<JsonCodec::ArrayValue> codes = JsonCodec::ArrayValue::New();
    codes->Add(scriptrt::Box(int64_t(kFailedCode)));
    answer->set_Item(Text(kCodeMember), codes);
    return answer;
}

bool MailingListClient::HasErrors(Ref<System::Object> answer)
{
    Ref<System::Object> errors = Member(answer, kErrorsMember);
    return errors != nullptr && Children(errors)->get_Count() > 0;
}

int32_t MailingListClient::FirstCode(Ref<System::Object> answer, int32_t fallback)
{
    Ref<JsonCodec::ArrayValue> codes = Children(Member(answer, kCodeMember));
    if (codes->get_Count() == 0)
        return fallback;
    return scriptrt::ParseInt32(TextOf(codes->get_Item(0)), System::Globalization::NumberStyles::Integer);
}

Ref<String> MailingListClient::FirstErrorText(Ref<System::Object> answer)
{
    Ref<JsonCodec::ArrayValue> errors = Children(Member(answer, kErrorsMember));
    if (errors->get_Count() == 0)
        return nullptr;
    Ref<System::Object> first = errors->get_Item(0);
    if (Ref<System::Object> code = Member(first, kCodeMember))
        return TextOf(code);
    return TextOf(first);
}

void MailingListClient::Answer(Ref<System::Object> answer)
{
    errorReported = HasErrors(answer);
    if (callback != nullptr)
        callback->Invoke(answer);
}

Ref<System::Collections::IEnumerator> MailingListClient::RequestRoutine()
{
    Ref<MailingListClient> self(this);
    self->SplitKey();
    if (IsEmpty(self->apiKey) || IsEmpty(self->dataCenter))
    {
        Debug::LogError("The mailing list has no API key or data centre: see its settings file"_s);
        self->Answer(FailureAnswer("no settings"_s));
        co_return;
    }
    Ref<String> address = Address(self->dataCenter, self->methodPath);
    if (address == nullptr)
    {
        self->Answer(FailureAnswer("bad address"_s));
        co_return;
    }
    Debug::Log(String::Concat("Mailing list request: "_s, address));

    Ref<QuellinEngine::WebFormBuilder> form = QuellinEngine::WebFormBuilder::New();
    for (auto pair : *self->requestFields)
        form->AddField(pair.Key, pair.Value);
    form->AddField(Text(kApiKeyField), self->apiKey);
    if (!IsEmpty(self->listId))
        form->AddField(Text(kListIdField), self->listId);

    Ref<QuellinEngine::WWW> request = QuellinEngine::WWW::New(address, form);
    co_yield request;
    Ref<String> error = request->get_error();
    if (error != nullptr)
    {
        Debug::LogWarning(String::Concat("The mailing-list request failed: "_s, error));
        request->Dispose();
        self->Answer(FailureAnswer(error));
        co_return;
    }
    Ref<String> text = request->get_text();
    request->Dispose();
    Ref<System::Object> answer = JsonCodec::Decode(text);
    Debug::Log(String::Concat("Mailing list answer: "_s, text));
    self->Answer(answer);
}
} // namespace Game

SCRIPT_REFLECT(Game::MailingListClient, "Game", SCRIPT_FIELD(apiKey), SCRIPT_FIELD(listId), SCRIPT_FIELD(dataCenter),
               SCRIPT_FIELD(extraA), SCRIPT_FIELD(extraB), SCRIPT_FIELD(errorReported), SCRIPT_FIELD(listListsOnStart),
               SCRIPT_FIELD(requestFields), SCRIPT_FIELD(methodPath), SCRIPT_FIELD(callback),
               SCRIPT_METHOD(GetOrCreate), SCRIPT_METHOD(SettingsPath), SCRIPT_METHOD(LoadSettings),
               SCRIPT_METHOD(Configure), SCRIPT_METHOD(Start), SCRIPT_METHOD(Subscribe), SCRIPT_METHOD(ListLists),
               SCRIPT_METHOD(LogLists), SCRIPT_METHOD(SplitKey), SCRIPT_METHOD(RequestRoutine), SCRIPT_METHOD(Address),
               SCRIPT_METHOD(FailureAnswer), SCRIPT_METHOD(HasErrors), SCRIPT_METHOD(FirstCode),
               SCRIPT_METHOD(FirstErrorText));
