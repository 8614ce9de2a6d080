// Stand-ins for the sign-in and cloud document services, over CloudDatabase on one worker thread: the
// authentication service (dependency check, provider and credential sign-in, current user, sign-out),
// the document store (read and whole-document write, applied in request order), the Google sign-in
// library and the account picker that stands for the providers' own sign-in screens. Every answer
// arrives on the main thread through engine::MainThreadDispatcher; nothing here blocks the caller.
//
// Sections:
//   PickedAccount, IAccountPicker, ScriptedAccountPicker   who signs in (a window picker, or a script)
//   CloudServices                                           authentication and documents
//   GoogleSignIn                                            the Google sign-in library's stand-in
//   Cloud(), SetCloud(), SetCloudDatabasePath(), ShutdownCloud()   the process's services
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/CloudDatabase.h"

namespace farm::platform {

// ---- Who signs in ----

struct PickedAccount {
    enum class Outcome { SignedIn, Cancelled, Failed };
    Outcome outcome = Outcome::Cancelled;
    std::string subject;      // the provider's own account id
    std::string displayName;  // shown to the player
    std::string error;        // why it failed

    // "signed-in[:subject[:display name]]", "cancelled" or "failed[:message]"; nullopt otherwise.
    static std::optional<PickedAccount> Parse(const std::string& script);
};

class IAccountPicker {
public:
    virtual ~IAccountPicker() = default;
    // Asks which account of `provider` ("Apple", "Facebook", "Google") signs in; the answer runs on the
    // main thread, later.
    virtual void Pick(const std::string& provider, std::function<void(PickedAccount)> answer) = 0;
};

// Answers every pick with the same scripted outcome (headless runs and tests). By default the outcome of
// the environment variable FARM_SIGN_IN, else "signed-in:player:Player".
class ScriptedAccountPicker : public IAccountPicker {
public:
    ScriptedAccountPicker();
    explicit ScriptedAccountPicker(PickedAccount outcome) : next(std::move(outcome)) {}
    void Pick(const std::string& provider, std::function<void(PickedAccount)> answer) override;

    PickedAccount next;
    std::vector<std::string> asked;  // the providers asked, in order
};

IAccountPicker& AccountPicker();
void SetAccountPicker(IAccountPicker* picker);  // null: the scripted default

// ---- Authentication and documents ----

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailableOther };
const char* DependencyStatusName(DependencyStatus status);

struct AuthCredential {
    std::string provider;  // "facebook.com", "google.com"
    std::string token;
};

class CloudServices {
public:
    using AccountAnswer = std::function<void(CloudResult<CloudAccount>)>;
    using ReadAnswer = std::function<void(CloudResult<std::optional<CloudDocument>>)>;
    using WriteAnswer = std::function<void(CloudResult<bool>)>;

    // The device's session token, in the data directory: it keeps the sign-in across launches.
    static constexpr const char* SESSION_FILE = "cloud.session";

    // The session file is SESSION_FILE in the data directory as it is when the services are made.
    explicit CloudServices(std::filesystem::path databaseFile, int busyMilliseconds = 2000);
    // Waits for the requests already made (each is one short transaction), then stops the worker.
    ~CloudServices();
    CloudServices(const CloudServices&) = delete;
    CloudServices& operator=(const CloudServices&) = delete;

    const std::filesystem::path& DatabaseFile() const { return _file; }

    // Available once the database file opens and is usable; the status names the failure otherwise. The
    // first check also resumes the session this device kept from an earlier launch: its account is the
    // current user when the answer runs.
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> answer);

    // The provider's own sign-in (the picker), then the account of that provider's subject.
    void SignInWithProvider(const std::string& providerId, const std::map<std::string, std::string>& parameters,
                            AccountAnswer answer);
    static AuthCredential FacebookCredential(const std::string& accessToken);
    static AuthCredential GoogleCredential(const std::string& idToken, const std::string& accessToken = {});
    void SignInWithCredential(const AuthCredential& credential, AccountAnswer answer);
    // Main thread only.
    std::optional<CloudAccount> CurrentUser() const;
    // Also forgets the session kept on this device.
    void SignOut();

    // As the current user (taken when called): the document, or nothing when it does not exist.
    void Get(const std::string& collection, const std::string& id, ReadAnswer answer);
    // As the current user: replaces the whole document.
    void Set(const std::string& collection, const std::string& id, CloudDocument fields, WriteAnswer answer);

    // Test hook run on the worker (see CloudDatabase::SetHookForTests).
    void SetHookForTests(std::function<void(const char*)> hook);

private:
    void Run(std::function<void(CloudDatabase&)> job);
    void SignInAccount(const std::string& provider, const std::string& subject, const std::string& name,
                       AccountAnswer answer);
    void WorkerLoop();
    // Worker only: the kept session's account (read once), and keeping or forgetting a session.
    std::optional<CloudAccount> ResumeSession(CloudDatabase& db);
    void KeepSession(CloudDatabase& db, const std::string& uid);
    void ForgetSession(CloudDatabase& db);

    std::filesystem::path _file;
    int _busyMilliseconds;
    std::filesystem::path _sessionFile;
    std::string _sessionToken;  // worker only
    bool _sessionRead = false;  // worker only
    // Shared with the answers in flight, which may run after these services are gone.
    std::shared_ptr<std::optional<CloudAccount>> _user = std::make_shared<std::optional<CloudAccount>>();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void(CloudDatabase&)>> _jobs;
    bool _stopping = false;
    std::thread _worker;
};

// The stand-in's access tokens carry the picked subject and name: "<subject>\n<display name>".
std::string StandInToken(const PickedAccount& account);

// ---- Google sign-in library ----

struct GoogleSignInConfiguration {
    bool RequestIdToken = false;
    std::string WebClientId;
    bool UseGameSignIn = false;
};

struct GoogleSignInError {
    std::string StatusCodeName;
    std::string Message;
};

struct GoogleSignInResult {
    enum class Status { Completed, Faulted, Canceled };
    Status status = Status::Canceled;
    std::string IdToken;
    std::vector<GoogleSignInError> InnerErrors;  // the first is what the library reports
    std::string error;                           // the failure's own text
};

class GoogleSignIn {
public:
    static void SetConfiguration(const GoogleSignInConfiguration& configuration);
    static const GoogleSignInConfiguration& Configuration();
    static void SignIn(std::function<void(GoogleSignInResult)> answer);
};

// ---- The process's services ----

// The services over the database file set last (by default DEFAULT_FILE in the data directory), made on
// first use.
CloudServices& Cloud();
void SetCloud(CloudServices* services);  // tests; null goes back to the default
void SetCloudDatabasePath(std::filesystem::path file);
// Finishes the default services' queued requests and ends their worker; the next Cloud() starts anew. The
// game calls it on its way out, so that no request runs while the process's statics are torn down.
void ShutdownCloud();
// The device's model name as the arbitration shows it (the system and machine).
std::string DeviceModelName();

}  // namespace farm::platform
