// The synchronous event call: runs a method on the main thread through the synchronous call of a
// port's dispatcher thread and returns when it has run. Called on the main thread itself, it runs
// the method at once. An exception of the method is raised again in the caller.
#pragma once

#include <functional>

class TApdBaseDispatcher;

// Through the dispatcher, so that the dispatcher knows its thread waits for the main thread (a
// handler deregistered meanwhile is then not waited for); without one, through the platform's call.
void SyncMethod(TApdBaseDispatcher* dispatcher, const std::function<void()>& method);
