#pragma once
// SIGTERM and SIGINT end a program's message loop, so its ordinary shutdown runs instead of the signal's abrupt end.
// Called once, after the application object exists and before the loop runs.
void StopOnSignals();
// Takes both signals back where a library installed handlers of its own (the embedded database engine does on its
// first attach); StopOnSignals repeats it by itself while the loop runs.
void TakeStopSignals();
