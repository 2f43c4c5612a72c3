// What every handler of the main window reaches of it: the dialogs, the
// title its boxes carry and the mouse pointer. Each handler names what else
// it needs in a view of its own, derived from this one, which the window
// implements; no handler sees the window itself.
#pragma once

#include <QString>

namespace velmora {

class Dialogs;

// The window's mouse pointer, which long operations set to Busy and which
// handlers read as the one busy flag.
enum class Pointer { Default, Busy, Custom };

// The operations under way that read the file list by position (a search
// run, a folder scan), whatever the pointer shows (the hover rule may show
// the hand over "Stop Searching"): entries are not removed meanwhile.
class FileListUsers {
public:
    bool any() const { return count_ > 0; }

    // Marks the file list in use for as long as it lives.
    class Use {
    public:
        explicit Use(FileListUsers &users) : users_(users) { ++users_.count_; }
        ~Use() { --users_.count_; }
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        FileListUsers &users_;
    };

private:
    int count_ = 0;
};

class HandlerWindow {
public:
    // The dialogs the handlers show; reaching them changes nothing of the window.
    virtual Dialogs &dialogs() const = 0;
    // The short title message boxes carry, set by start-up.
    virtual const QString &applicationTitle() const = 0;
    virtual void setPointer(Pointer pointer) = 0;

protected:
    ~HandlerWindow() = default;
};

}  // namespace velmora
