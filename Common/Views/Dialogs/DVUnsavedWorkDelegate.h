#pragma once
// The answers of the unsaved-work question to whoever asked it: Cancel leaves everything as it was,
// Discard goes on without saving, Save goes on once the project (or the kit) is saved. Main thread.

class DVUnsavedWorkDelegate
{
public:
    virtual ~DVUnsavedWorkDelegate() = default;
    virtual void unsavedWorkDidCancel() = 0;
    virtual void unsavedWorkDidDiscard() = 0;
    virtual void unsavedWorkDidSave() = 0;
};
