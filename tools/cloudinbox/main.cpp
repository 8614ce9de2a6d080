// cloudinbox: writes the gift inbox document of one account into the cloud stand-in's database, for
// designers and tests. The document replaces the account's previous inbox whole.
//
//   cloudinbox [--db FILE] --uid ACCOUNT_ID FIELD...
//   cloudinbox [--db FILE] --account apple|facebook|google SUBJECT FIELD...
//
// FIELD is NAME=TEXT (a text), NAME:int=N, NAME:double=X, NAME:bool=true|false, or NAME alone (present,
// null). The default database is cloud.sqlite in the game's default data directory. Example:
//   cloudinbox --account google farmer1 HC=150 Cat Stamp=spring-gift
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/Application.h"
#include "platform/CloudDatabase.h"

using namespace farm::platform;

namespace {

int Usage(const std::string& problem = {}) {
    if (!problem.empty()) std::cerr << "cloudinbox: " << problem << "\n";
    std::cerr << "usage: cloudinbox [--db FILE] (--uid ACCOUNT_ID | --account apple|facebook|google SUBJECT) FIELD...\n"
                 "  FIELD: NAME=TEXT, NAME:int=N, NAME:double=X, NAME:bool=true|false, or NAME (present)\n";
    return 2;
}

std::optional<std::string> ProviderId(const std::string& name) {
    if (name == "apple") return "apple.com";
    if (name == "facebook") return "facebook.com";
    if (name == "google") return "google.com";
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string db, uid, provider, subject;
    CloudDocument fields;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == "--db") {
            std::optional<std::string> v = next();
            if (!v || v->empty()) return Usage("--db needs a file");
            db = *v;
        } else if (a == "--uid") {
            std::optional<std::string> v = next();
            if (!v || v->empty()) return Usage("--uid needs an account id");
            uid = *v;
        } else if (a == "--account") {
            std::optional<std::string> p = next(), s = next();
            if (!p || !s || s->empty()) return Usage("--account needs a provider and a subject");
            std::optional<std::string> id = ProviderId(*p);
            if (!id) return Usage("the provider is apple, facebook or google, not \"" + *p + "\"");
            provider = *id;
            subject = *s;
        } else {
            std::string error;
            std::optional<std::pair<std::string, CloudValue>> field = ParseFieldArgument(a, &error);
            if (!field) return Usage(error);
            fields[field->first] = field->second;
        }
    }
    if (uid.empty() == subject.empty()) return Usage("give either --uid or --account");
    if (db.empty()) {
        std::optional<std::filesystem::path> dir = engine::Application::DefaultDataPath();
        if (!dir) return Usage("no default data directory: give --db FILE");
        db = (*dir / CloudDatabase::DEFAULT_FILE).string();
    }
    CloudDatabase database(db);
    if (!database.OpenError().empty()) {
        std::cerr << "cloudinbox: " << database.OpenError() << "\n";
        return 1;
    }
    if (uid.empty()) {
        CloudResult<CloudAccount> account = database.Account(provider, subject, "");
        if (!account.IsCompleted()) {
            std::cerr << "cloudinbox: " << account.error << "\n";
            return 1;
        }
        uid = account.value.UserId;
    }
    CloudResult<bool> written = database.WriteInbox(uid, fields);
    if (!written.IsCompleted()) {
        std::cerr << "cloudinbox: " << written.error << "\n";
        return 1;
    }
    std::cout << "Inbox/" << uid << " " << DocumentLogText(fields) << "\n";
    return 0;
}
