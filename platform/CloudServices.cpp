/*
 * Requests to CloudServices are queued as jobs, which one worker thread takes in order; a job
 * calls CloudDatabase and posts its answer to the main thread. The current user is read and
 * changed on the main thread, by the calls and by the posted answers, so it needs no lock, while
 * the session token and its file are the worker's. A sign-in starts from the account picker,
 * either directly through SignInWithProvider or as a token from GoogleSignIn::SignIn, which
 * SignInWithCredential splits again into subject and name. Cloud() chooses which services the
 * process uses and makes the default ones when needed.
 */
#include "platform/CloudServices.h"

#include <sys/utsname.h>

#include <cstdlib>

#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "engine/services/MainThread.h"

namespace farm::platform {

using engine::MainThreadDispatcher;

// ---- Who signs in ----

std::optional<PickedAccount> PickedAccount::Parse(const std::string& script) {
    // Gives the colon-separated part at `index`, or nullopt when the script has too few colons.
    // "signed-in:p1:Ann:B" has the parts "signed-in", "p1" and "Ann:B". A part that is there but
    // empty is "" and not nullopt, and the defaults further down depend on that difference.
    auto part = [&](size_t index) -> std::optional<std::string> {
        size_t start = 0;
        for (size_t i = 0; i < index; ++i) {
            size_t colon = script.find(':', start);
            if (colon == std::string::npos) return std::nullopt;
            start = colon + 1;
        }
        // The display name (the last part) may hold colons.
        size_t end = index == 2 ? std::string::npos : script.find(':', start);
        return script.substr(start, end == std::string::npos ? std::string::npos : end - start);
    };
    std::string head = part(0).value_or("");
    PickedAccount picked;
    if (head == "cancelled") {
        picked.outcome = PickedAccount::Outcome::Cancelled;
        return picked;
    }
    if (head == "failed") {
        picked.outcome = PickedAccount::Outcome::Failed;
        // The message starts at index 7, after the six letters of "failed" and the colon, so it
        // may hold colons itself. "failed" and "failed:" both get the fallback text.
        picked.error = script.size() > 7 ? script.substr(7) : "the sign-in failed";
        return picked;
    }
    if (head != "signed-in") return std::nullopt;
    picked.outcome = PickedAccount::Outcome::SignedIn;
    // "signed-in" alone has no second part and becomes "player"; "signed-in:" has an empty one and
    // is refused on the next line, so a signed-in outcome always carries a subject.
    picked.subject = part(1).value_or("player");
    if (picked.subject.empty()) return std::nullopt;
    picked.displayName = part(2).value_or(picked.subject);
    return picked;
}

ScriptedAccountPicker::ScriptedAccountPicker() {
    // This literal parses by the rules above, so the dereference holds. It stays in force when the
    // variable is unset or cannot be parsed.
    next = *PickedAccount::Parse("signed-in:player:Player");
    if (const char* script = std::getenv("FARM_SIGN_IN")) {
        if (std::optional<PickedAccount> parsed = PickedAccount::Parse(script))
            next = *parsed;
        else
            engine::Log::Error("FARM_SIGN_IN is \"signed-in[:subject[:name]]\", \"cancelled\" or \"failed[:message]\"");
    }
}

void ScriptedAccountPicker::Pick(const std::string& provider, std::function<void(PickedAccount)> answer) {
    asked.push_back(provider);
    // The outcome is copied now, so a later change of `next` does not alter a pick already asked.
    // Posting it keeps the promise that the answer runs later and not inside Pick.
    MainThreadDispatcher::Post([answer = std::move(answer), picked = next] { answer(picked); });
}

namespace {
IAccountPicker* g_picker = nullptr;
}

IAccountPicker& AccountPicker() {
    // Made at the first call, even when another picker is set, so FARM_SIGN_IN is read once at
    // that moment.
    static ScriptedAccountPicker scripted;
    return g_picker ? *g_picker : scripted;
}

// The pointer is not owned: the picker must outlive its use here, or be replaced first.
void SetAccountPicker(IAccountPicker* picker) { g_picker = picker; }

// SignInWithCredential cuts at the first newline, so a subject must not contain one; a display
// name may.
std::string StandInToken(const PickedAccount& account) { return account.subject + "\n" + account.displayName; }

// ---- Worker ----

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

CloudServices::CloudServices(std::filesystem::path databaseFile, int busyMilliseconds)
    : _file(std::move(databaseFile)),
      _busyMilliseconds(busyMilliseconds),
      _sessionFile(engine::Application::persistentDataPath() / SESSION_FILE) {
    // Started in the body, once the members are initialised, because the worker uses the mutex,
    // the queue and the paths straight away.
    _worker = std::thread([this] { WorkerLoop(); });
}

CloudServices::~CloudServices() {
    {
        // The flag changes under the mutex so that the worker cannot miss it between testing its
        // wait condition and falling asleep. The join comes after the lock is released, since the
        // worker needs the mutex to empty the queue.
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _worker.join();
}

void CloudServices::WorkerLoop() {
    // The connection lives on this thread only; opened at the first request.
    std::unique_ptr<CloudDatabase> db;
    for (;;) {
        std::function<void(CloudDatabase&)> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stopping || !_jobs.empty(); });
            // An empty queue after the wait means a stop was asked for. While jobs remain they are
            // still run, even when stopping.
            if (_jobs.empty()) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // The lock is released by now, so callers can queue more while a job runs. A database that
        // failed to open is kept too: it is not opened again, and later jobs see the same
        // OpenError.
        if (!db) db = std::make_unique<CloudDatabase>(_file.string(), _busyMilliseconds);
        // An exception that left the thread function would end the process, so it is logged here
        // and the worker goes on with the next job.
        try {
            job(*db);
        } catch (const std::exception& e) {
            engine::Log::Exception(e, "cloud database");
        }
    }
}

void CloudServices::Run(std::function<void(CloudDatabase&)> job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    // Notified after the lock is released, so the woken worker does not run into a mutex still
    // held here.
    _wake.notify_one();
}

void CloudServices::SetHookForTests(std::function<void(const char*)> hook) {
    // Set through the queue, so the hook changes on the worker between two jobs and applies to
    // requests queued after this call.
    Run([hook = std::move(hook)](CloudDatabase& db) { db.SetHookForTests(hook); });
}

void CloudServices::CheckAndFixDependencies(std::function<void(DependencyStatus)> answer) {
    // `this` is used only in the job, which the destructor waits for. The posted answer holds
    // `user` instead, because it may run after the services are gone.
    Run([this, user = _user, answer = std::move(answer)](CloudDatabase& db) {
        DependencyStatus status = db.OpenError().empty() ? DependencyStatus::Available : DependencyStatus::UnavailableOther;
        if (!db.OpenError().empty()) engine::Log::Error("[Cloud] " + db.OpenError());
        std::optional<CloudAccount> resumed = status == DependencyStatus::Available ? ResumeSession(db) : std::nullopt;
        MainThreadDispatcher::Post([user, resumed, answer, status] {
            if (resumed && !*user) *user = resumed;  // a sign-in made meanwhile wins
            answer(status);
        });
    });
}

// ---- Sessions ----

std::optional<CloudAccount> CloudServices::ResumeSession(CloudDatabase& db) {
    if (_sessionRead) return std::nullopt;
    // Set before the file is read, so whatever the outcome, later checks resume nothing and leave
    // the current user alone.
    _sessionRead = true;
    std::string error;
    // KeepSession ends the file with a newline; the loop below strips it, so that the token equals
    // the one OpenSession gave.
    std::optional<std::string> token = engine::ReadDataFile(_sessionFile, 256, &error);
    if (!token) return std::nullopt;  // none kept (signed out, or never signed in on this device)
    while (!token->empty() && (token->back() == '\n' || token->back() == '\r')) token->pop_back();
    CloudResult<std::optional<CloudAccount>> account = db.ResumeSession(*token);
    // A failed lookup says nothing about the token, so the file stays for the next launch. It is
    // removed below only when the database answered that no account belongs to it.
    if (account.IsFaulted()) {
        engine::Log::Warning("[Cloud] the kept session cannot be resumed: " + account.error);
        return std::nullopt;
    }
    if (!account.value) {
        // Closed elsewhere, or not one of this database's: forgotten.
        std::error_code ignored;
        std::filesystem::remove(_sessionFile, ignored);
        return std::nullopt;
    }
    // Remembered so that ForgetSession can close this session in the database later.
    _sessionToken = *token;
    return account.value;
}

void CloudServices::KeepSession(CloudDatabase& db, const std::string& uid) {
    // The earlier session goes first, so this device keeps one at most. If a step below fails, the
    // sign-in itself still stands and only the next launch is affected.
    ForgetSession(db);
    CloudResult<std::string> token = db.OpenSession(uid);
    std::string error;
    if (!token.IsCompleted()) {
        engine::Log::Warning("[Cloud] the sign-in is not kept for the next launch: " + token.error);
    } else if (!engine::WriteFileAtomic(_sessionFile, token.value + "\n", &error)) {
        engine::Log::Warning("[Cloud] the sign-in is not kept for the next launch: " + error);
        // The session exists in the database but its token could not be saved, so nobody could
        // resume it; it is closed again.
        db.CloseSession(token.value);
    } else {
        _sessionToken = token.value;
    }
}

void CloudServices::ForgetSession(CloudDatabase& db) {
    _sessionRead = true;  // a session made or ended in this launch is not resumed
    if (!_sessionToken.empty()) db.CloseSession(_sessionToken);
    _sessionToken.clear();
    // The error code overload does not throw, and a missing file is an ordinary case here.
    std::error_code ignored;
    std::filesystem::remove(_sessionFile, ignored);
}

// ---- Sign-in ----

void CloudServices::SignInAccount(const std::string& provider, const std::string& subject, const std::string& name,
                                  AccountAnswer answer) {
    Run([this, user = _user, provider, subject, name, answer = std::move(answer)](CloudDatabase& db) {
        CloudResult<CloudAccount> result = db.Account(provider, subject, name);
        // The session is kept before the account becomes current on the main thread. A failed
        // lookup changes neither the earlier session nor the current user.
        if (result.IsCompleted()) KeepSession(db, result.value.UserId);
        MainThreadDispatcher::Post([user, result, answer] {
            if (result.IsCompleted()) *user = result.value;
            answer(result);
        });
    });
}

void CloudServices::SignInWithProvider(const std::string& providerId, const std::map<std::string, std::string>&,
                                       AccountAnswer answer) {
    std::string shown = providerId == "apple.com" ? "Apple" : providerId;
    // Cancelled and failed picks are answered without touching the database. The account is looked
    // up under `providerId`, not under the name shown to the picker.
    AccountPicker().Pick(shown, [this, providerId, answer = std::move(answer)](PickedAccount picked) {
        if (picked.outcome == PickedAccount::Outcome::Cancelled) return answer(CloudResult<CloudAccount>::Cancelled());
        if (picked.outcome == PickedAccount::Outcome::Failed) return answer(CloudResult<CloudAccount>::Failed(picked.error));
        SignInAccount(providerId, picked.subject, picked.displayName, answer);
    });
}

AuthCredential CloudServices::FacebookCredential(const std::string& accessToken) { return {"facebook.com", accessToken}; }

AuthCredential CloudServices::GoogleCredential(const std::string& idToken, const std::string&) {
    return {"google.com", idToken};
}

void CloudServices::SignInWithCredential(const AuthCredential& credential, AccountAnswer answer) {
    // "p1\nAnn" gives subject "p1" and name "Ann"; "p1" alone serves as both. A newline at
    // position 0 means an empty subject, which is refused.
    size_t line = credential.token.find('\n');
    if (credential.token.empty() || line == 0) {
        // Posted and not called directly, so that a refusal also arrives after this call has
        // returned.
        MainThreadDispatcher::Post([answer] { answer(CloudResult<CloudAccount>::Failed("the credential is not valid")); });
        return;
    }
    std::string subject = credential.token.substr(0, line);
    std::string name = line == std::string::npos ? subject : credential.token.substr(line + 1);
    SignInAccount(credential.provider, subject, name, std::move(answer));
}

std::optional<CloudAccount> CloudServices::CurrentUser() const { return *_user; }

void CloudServices::SignOut() {
    // Cleared at once, so a Get or Set made right afterwards already goes out with an empty
    // caller; the session's removal waits its turn in the queue.
    _user->reset();
    Run([this](CloudDatabase& db) { ForgetSession(db); });
}

// ---- Documents ----

void CloudServices::Get(const std::string& collection, const std::string& id, ReadAnswer answer) {
    // The caller is fixed here on the main thread, so a sign-in or sign-out that follows does not
    // change who a queued request acts for.
    std::string caller = *_user ? (*_user)->UserId : std::string();
    Run([caller, collection, id, answer = std::move(answer)](CloudDatabase& db) {
        auto result = db.Read(caller, collection, id);
        // `mutable` lets the lambda move the document into the answer instead of copying it.
        MainThreadDispatcher::Post([result = std::move(result), answer]() mutable { answer(std::move(result)); });
    });
}

void CloudServices::Set(const std::string& collection, const std::string& id, CloudDocument fields,
                        WriteAnswer answer) {
    std::string caller = *_user ? (*_user)->UserId : std::string();
    // Goes through the same queue as Get, so a Get made after this Set runs after the write.
    Run([caller, collection, id, fields = std::move(fields), answer = std::move(answer)](CloudDatabase& db) {
        auto result = db.Write(caller, collection, id, fields);
        MainThreadDispatcher::Post([result, answer] { answer(result); });
    });
}

// ---- Google sign-in library ----

namespace {
// Kept to be handed back by Configuration(); SignIn below does not consult it.
GoogleSignInConfiguration g_googleConfiguration;
}

void GoogleSignIn::SetConfiguration(const GoogleSignInConfiguration& configuration) {
    g_googleConfiguration = configuration;
}

const GoogleSignInConfiguration& GoogleSignIn::Configuration() { return g_googleConfiguration; }

void GoogleSignIn::SignIn(std::function<void(GoogleSignInResult)> answer) {
    AccountPicker().Pick("Google", [answer = std::move(answer)](PickedAccount picked) {
        GoogleSignInResult result;
        if (picked.outcome == PickedAccount::Outcome::Cancelled) {
            result.status = GoogleSignInResult::Status::Canceled;
        } else if (picked.outcome == PickedAccount::Outcome::Failed) {
            result.status = GoogleSignInResult::Status::Faulted;
            result.error = picked.error;
            // The failure text goes both here and into `error`, so a caller may read either.
            result.InnerErrors.push_back({"InternalError", picked.error});
        } else {
            result.status = GoogleSignInResult::Status::Completed;
            result.IdToken = StandInToken(picked);
        }
        answer(result);
    });
}

// ---- The process's services ----

namespace {

std::filesystem::path g_databaseFile;
// Not owned, unlike g_default, which Cloud() creates and deletes.
CloudServices* g_cloud = nullptr;
CloudServices* g_default = nullptr;

}  // namespace

CloudServices& Cloud() {
    if (g_cloud) return *g_cloud;
    std::filesystem::path file = g_databaseFile.empty()
                                     ? engine::Application::persistentDataPath() / CloudDatabase::DEFAULT_FILE
                                     : g_databaseFile;
    // The path is compared at every call, so a new path takes effect at the next Cloud(). The old
    // services are then deleted, so a reference from an earlier call must not be kept across a
    // change of path.
    if (!g_default || g_default->DatabaseFile() != file) {
        // The previous services (another file) finish their requests first. The last one lives until
        // ShutdownCloud().
        delete g_default;
        g_default = new CloudServices(file);
    }
    return *g_default;
}

void ShutdownCloud() {
    delete g_default;
    // Nulled so that the next Cloud() makes new services and a second shutdown deletes nothing.
    g_default = nullptr;
}

void SetCloud(CloudServices* services) { g_cloud = services; }

void SetCloudDatabasePath(std::filesystem::path file) { g_databaseFile = std::move(file); }

std::string DeviceModelName() {
    utsname name{};
    if (uname(&name) != 0) return "Desktop";
    // Gives, for example, "Linux x86_64".
    return std::string(name.sysname) + " " + name.machine;
}

}  // namespace farm::platform
