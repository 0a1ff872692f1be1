/*
 * Passes message pumping, title changes and cursor changes on to one registered front end, held in
 * a plain pointer. While that pointer is null, the title and cursor are still stored, but nobody
 * is told.
 */
#include "ui/Application.h"

#include "ui/KVXProgressDlg.h"


namespace nirvok {

namespace {
FrontEnd* g_frontEnd = nullptr;
}  // namespace

std::unique_ptr<ProgressView> FrontEnd::createProgressView() { return nullptr; }

void registerFrontEnd(FrontEnd* frontEnd) { g_frontEnd = frontEnd; }
FrontEnd* currentFrontEnd() { return g_frontEnd; }

void TApplication::ProcessMessages() {
    if (g_frontEnd != nullptr) {
        g_frontEnd->processMessages();
    }
}

void TApplication::SetTitle(std::string title) {
    // Stored first, so a front end that reads Title() inside titleChanged gets the new title.
    title_ = std::move(title);
    if (g_frontEnd != nullptr) {
        g_frontEnd->titleChanged(title_);
    }
}

TApplication& Application() {
    static TApplication app;
    return app;
}

void TScreen::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    if (g_frontEnd != nullptr) {
        g_frontEnd->cursorChanged(cursor);
    }
}

TScreen& Screen() {
    static TScreen screen;
    return screen;
}

}  // namespace nirvok
