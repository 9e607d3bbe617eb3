#pragma once
// Blocking sign-in work (password hashing, a call to the served cloud) run on the global thread pool, so
// that the caller's event loop keeps turning; the reply or the exception comes back to the awaiting
// coroutine on its own thread's loop.
//
//   co_return co_await tokenReplyOffThread([p, email, password] { return p->signInWithPassword(email, password); });

#include "cloud/auth_backend.h"

#include <functional>

namespace localcloud {

QCoro::Task<cloud::TokenReply> tokenReplyOffThread(std::function<cloud::TokenReply()> work);

}  // namespace localcloud
