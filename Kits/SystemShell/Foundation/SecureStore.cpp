#include "Kits/SystemShell/Foundation/SecureStore.h"

#include <libsecret/secret.h>

#include "Kits/SystemShell/Foundation/Log.h"

namespace plat
{
namespace
{
const SecretSchema* Schema()
{
    static const SecretSchema schema = {
        "org.quellin.SecureStore",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

// Logs the failure by key and operation; the service's message never carries the secret.
void Report(const char* operation, const std::string& key, GError* error)
{
    if (!error)
        return;
    plat::Log(plat::LogLevel::Warning, "secure store: cannot %s \"%s\": %s", operation, key.c_str(), error->message);
    g_error_free(error);
}
} // namespace

bool SecureStore::set(const std::string& key, const std::string& value)
{
    GError* error = nullptr;
    const std::string label = "Quellin: " + key;
    const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                                   nullptr, &error, "key", key.c_str(), nullptr);
    Report("store", key, error);
    return ok;
}

std::string SecureStore::get(const std::string& key)
{
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "key", key.c_str(), nullptr);
    Report("read", key, error);
    if (!found)
        return {};
    std::string value(found);
    secret_password_free(found);
    return value;
}

bool SecureStore::remove(const std::string& key)
{
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(Schema(), nullptr, &error, "key", key.c_str(), nullptr);
    Report("remove", key, error);
    return removed;
}

bool SecureStore::available()
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error)
        g_error_free(error);
    if (!service)
        return false;
    g_object_unref(service);
    return true;
}
} // namespace plat
