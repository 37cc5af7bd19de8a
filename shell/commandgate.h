#pragma once

// Where the user-interface thread stands: work that must not run in the middle of the
// user's own actions (automation calls) waits until both are back to nothing.

// How deeply VerodanApplication::notify is nested on this thread: 0 outside every
// event, 1 inside an event the main loop delivers, more while a handler runs a
// dialog's or a progress loop's events.
int eventDeliveryDepth();

// Questions of the prompter asked and not yet answered.
int pendingQuestions();
