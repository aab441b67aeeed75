// Local accounts: what a login and a registration cost on the UI thread. Both are dominated
// by Argon2id at libsodium's interactive limits, which must stay under half a second on one
// core. Run with  kelmora_bench --benchmark_filter='Accounts'
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "platform/Log.h"
#include "platform/io/Database.h"
#include "tests/support/AppHarness.h"

namespace {

std::string hashOf(const std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  if (sodium_init() < 0 ||
      crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return out;
}

// One Argon2id hash at the limits the app uses.
void AccountsHash(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(hashOf("correct horse battery staple"));
}
BENCHMARK(AccountsHash)->Unit(benchmark::kMillisecond);

// setLogin among 50 accounts, the matching one last: 49 names to pass over, then one hash
// check.
void AccountsSetLoginAmong50(benchmark::State& state) {
  platform::log::setEcho(false);
  testing_support::AppHarness app(640, 960);
  app.startUp();
  const platform::db::Database db(app.docs.path() / ".kelmora" / "kelmora.db");
  const std::string other = hashOf("other password");
  for (int i = 0; i < 49; ++i)
    (void)db.run("INSERT INTO Profile (UserName, UserPass) VALUES (?, ?)",
                 {{"", "user " + std::to_string(i)}, {"", other}});
  (void)db.run("INSERT INTO Profile (UserName, UserPass) VALUES (?, ?)",
               {{"", "last"}, {"", hashOf("the password")}});
  kelmora::Model& model = *app.main->model;
  model.loadUsers();
  if (!model.accounts().users_arr || model.accounts().users_arr->size() != 50)
    state.SkipWithError("accounts missing");
  for (auto _ : state) {
    if (!model.setLogin("last", "the password")) state.SkipWithError("login failed");
  }
  platform::log::setEcho(true);
}
BENCHMARK(AccountsSetLoginAmong50)->Unit(benchmark::kMillisecond);

// A whole registration: hash, insert, re-read of the accounts, login (a second hash check)
// and the hand-over to the main menu.
void AccountsRegister(benchmark::State& state) {
  platform::log::setEcho(false);
  testing_support::AppHarness app(640, 960);
  app.startUp();
  kelmora::Model& model = *app.main->model;
  int n = 0;
  for (auto _ : state) {
    const std::string name = "new user " + std::to_string(n++);
    model.registerUser(name, "a password");
    if (model.user_obj._userName != name) state.SkipWithError("registration failed");
  }
  platform::log::setEcho(true);
}
BENCHMARK(AccountsRegister)->Unit(benchmark::kMillisecond);

}  // namespace
