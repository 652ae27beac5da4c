#pragma once
// The secure store: texts kept under keys in the session's Secret Service (a keyring over D-Bus),
// for the secrets a game must not write to its preferences: session tokens and remembered
// passwords. The texts never pass through the log; failures name the key only.
//
//     plat::SecureStore::set("backend-session", token);
//     std::string token = plat::SecureStore::get("backend-session");   // "" when absent
//     plat::SecureStore::remove("backend-session");
//
// Without a Secret Service (no session bus, no keyring) nothing is stored: set answers false,
// get answers "" and remove does nothing. Entries belong to this application's schema, so other
// programs' secrets are neither read nor touched. Every call blocks until the service answers.
#include <string>

namespace plat
{
class SecureStore
{
public:
    // False when the service refused or is not there.
    static bool set(const std::string& key, const std::string& value);
    // The text under `key`; "" when absent or without a service.
    static std::string get(const std::string& key);
    // True when an entry was removed.
    static bool remove(const std::string& key);
    // Whether a Secret Service answers at all.
    static bool available();
};
} // namespace plat
