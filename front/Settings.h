// The settings the windows keep between starts: the checked algorithm (the
// choice file, "nirvok-cfg") and where the main window stood (the placement
// file, "Nirvok.ini"). A front end reads and writes the files its own way
// (SettingsFiles); what they hold, and what a start makes of them, is
// decided here for every front end alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nirvok {

// A rectangle of the desktop, in pixels, as the windows' toolkit gives it.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // True when `other` lies wholly inside this one.
    bool contains(const ScreenRect& other) const;
};

// Where the main window stood when it was closed. `left` and `top` are where
// its inside begins: the frame a window manager adds is not known before the
// window is mapped, so a frame position would drift by it at every start.
struct Placement {
    std::optional<std::pair<int, int>> position;  // left, top; none when not saved
    bool minimized = false;
};

// The names of the choice file and the placement file in the settings folder.
inline constexpr const char* kChoiceFileName = "nirvok-cfg";
inline constexpr const char* kPlacementFileName = "Nirvok.ini";

// A file of this name beside the program marks it portable: it keeps its
// settings beside itself. The build tree has one; an installed program none.
inline constexpr const char* kPortableMarker = "portable";

// Where the settings folder is.
enum class SettingsPlace {
    besideProgram,  // the program's own folder
    userConfig,     // the user's configuration folder (~/.config/nirvok)
};

// Beside the program only when `markedPortable` (kPortableMarker lies in its
// folder) and `programFolderWritable`, so that a program in a system folder
// never writes there, even as root, wherever it was installed; a portable
// program in a folder that cannot be written falls back to the user's.
SettingsPlace settingsPlace(bool markedPortable, bool programFolderWritable);

// The files behind the settings, as a front end reaches them.
class SettingsFiles {
public:
    virtual ~SettingsFiles() = default;
    // The path of the choice file, as messages name it.
    virtual std::string choicePath() const = 0;
    // The first line of the choice file as text, without the white space
    // around it; none when there is no such file. A file that is there but
    // cannot be read gives none with `error` set to the system's reason.
    virtual std::optional<std::string> readChoiceLine(std::string& error) = 0;
    // Replaces the choice file's content by `bytes`. A file that cannot be
    // written is left quietly: closing the window must complete.
    virtual void writeChoice(const std::string& bytes) = 0;
    // The placement saved last (nothing of it when there is no file).
    virtual Placement readPlacement() = 0;
    virtual void writePlacement(int left, int top, bool minimized) = 0;
};

// The integer `text` states, blanks around it allowed: an optional sign and
// decimal digits within the range of int, as the choice file and the
// command line give the algorithm.
std::optional<int> integerIn(std::string_view text);

// What the choice file says at a start.
struct StoredChoice {
    enum class Problem {
        none,        // `value` is what was stored (none checked unless it is 1 to 5)
        unreadable,  // `detail` is the system's reason
        notInteger,  // `detail` is the start of the line, quoted for a message
    } problem = Problem::none;
    int value = 0;
    std::string detail;
};

// The choice stored in `files`, or kDefaultAlgorithm when none was stored
// yet. A line of anything at all is quoted by its first 40 characters.
StoredChoice readChoice(SettingsFiles& files);

// Stores `value`, the checked algorithm (0: none is checked), as a line of
// its own.
void writeChoice(SettingsFiles& files, int value);

// The frame a window manager draws around a window's inside, in pixels on
// each side (none while the window is not on the screen yet).
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Where the inside of a window of `width` x `height` opens whose inside was
// saved at `saved`: there when the whole window, `frame` and all, lies on
// one of `screens` (their available parts); else with its frame in the
// middle of `primary`, but never with the title bar or the left edge off it
// (a window larger than the screen hangs out at the right and the bottom,
// where it can still be moved by its title bar); none when there is no
// primary screen either (the window stays where the system put it).
std::optional<std::pair<int, int>> placeWindow(std::pair<int, int> saved, int width, int height,
                                               const FrameMargins& frame, const std::vector<ScreenRect>& screens,
                                               const std::optional<ScreenRect>& primary);

}  // namespace nirvok
