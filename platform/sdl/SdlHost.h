#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/Geometry.h"
#include "platform/render/Renderer.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/WindowFit.h"

namespace platform {

class Stage;

// The desktop back end: one resizable SDL2 window, titled "Kelmora", showing the renderer's
// frames, with the mouse or a touch screen, the wheel, the keyboard and the input method
// feeding the stage (SdlInput). The stage keeps the size it started with; a window of another
// size shows it scaled uniformly and centred (WindowFit), the bars beside it in the stage's
// background colour, and input positions are mapped back to the stage. F11 toggles full
// screen.
//
// Only the rectangles a frame redrew are handed on. Where the renderer SDL picks draws with
// a GPU they are uploaded into a streaming texture (SDL_UpdateTexture with a rectangle) and
// the texture is presented, in step with the display's refresh when SDL offers that. Where
// it would draw in software (SDL's software renderer, or OpenGL on a software rasteriser
// such as llvmpipe) the frame goes into the window's own surface instead and only those
// rectangles are shown (SDL_UpdateWindowSurfaceRects): a whole-window texture drawn by the
// CPU every frame would cost more than the frame itself. The choice is logged once. In a
// window that is not the stage's size the texture is drawn into the stage's rectangle, and
// on the window surface each redrawn rectangle is scaled (nearest pixel) into the window
// pixels that show it, rounded outwards; after a resize or an expose the whole window is
// shown once, bars included.
//
// The loop ties the stage's frame clock to real time (milliseconds from SDL's tick counter,
// 0 when run() starts). It ticks 60 times a second only while there is something to move:
// busy animators or frame listeners, a press in progress, or a redraw pending. Otherwise it
// sleeps in SDL_WaitEventTimeout until the next delayed call is due or an event arrives, so
// that an idle app costs no CPU. A frame is drawn after a tick when something visible
// changed, and right after an input event whose handler asked for an immediate redraw.
//
// Closing the window asks the stage (requestExit()); the program ends only when no listener
// objects. Everything runs on the calling thread.
class SdlHost {
 public:
  SdlHost();
  ~SdlHost();
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Starts SDL's video. False when no display can be opened; error() says why. Calling it
  // again after a success does nothing.
  bool openDisplay();
  // The usable area (without panels and docks) of the first display; nullopt before
  // openDisplay() succeeded.
  std::optional<IntRect> usableDisplayBounds() const;

  // Opens the window (the display first, when needed) asking for `width` x `height`, and
  // lets the window system settle it: a compositor that gives windows a size of its own (a
  // phone's) has done so when this returns, and windowSize() tells the size it gave. False
  // with error() set when there is no display or the window cannot be made.
  bool openWindow(int width, int height);
  // The window's size in SDL's window coordinates; 0 x 0 without a window.
  std::pair<int, int> windowSize() const;

  // Shows `stage` in the window (opened at the stage's size first, when none is open yet)
  // and shows its first frame. False with error() set when there is no display or the
  // window cannot be made.
  bool open(std::shared_ptr<Stage> stage);

  // The window's icon, from unpremultiplied 0xAARRGGBB pixels row by row; kept for a window
  // opened later.
  void setIcon(const std::vector<uint32_t>& argb, int width, int height);

  // Full screen on the window's display (the desktop's mode), or back to a window.
  void setFullScreen(bool on);
  bool fullScreen() const;

  // Runs the loop until the window is closed with the stage's consent or quit() is called;
  // answers the program's exit status (0, or 1 when open() had not succeeded).
  int run();
  // Ends run() after the current event or tick, without asking the stage.
  void quit() { _quit = true; }

  const std::string& error() const { return _error; }

  // Called with the path of each file dropped on the window.
  std::function<void(std::string path)> onFileDropped;

  // A second event source the loop serves besides SDL's, such as the GLib main context of a
  // native dialog. Before each wait the loop calls beforeWait with a function that wakes the
  // loop from any thread; it answers the longest the loop may sleep in milliseconds (nullopt:
  // no limit of its own). Right after the wait, whatever ended it, the loop calls afterWait
  // on its own thread, before it handles the events that arrived. The hooks never cause a
  // frame tick of their own: with hooks that answer nullopt the loop idles as without them.
  struct LoopHooks {
    std::function<std::optional<double>(const std::function<void()>& wake)> beforeWait;
    std::function<void()> afterWait;
  };
  void setLoopHooks(LoopHooks hooks) { _loopHooks = std::move(hooks); }

  // The window as the desktop portal names a parent window ("x11:" and the window's id in
  // hexadecimal); empty without a window or on a window system it has no such name for.
  std::string portalWindowHandle() const;

  // Draws the stage when anything visible changed and shows the frame, as the loop does
  // after a tick (for measuring the presentation outside the loop's pace).
  void drawFrame() { drawAndPresent(); }

  // Counters for checking the loop's pace: frame ticks run and frames presented since run()
  // began.
  uint64_t ticksRun() const { return _ticksRun; }
  uint64_t framesPresented() const { return _framesPresented; }

  // How frames reach the window. Automatic (the default) picks as described above, from what
  // a short-lived child process finds when openDisplay() starts; the others are for tests
  // and comparisons and must be set before openDisplay() to spare that child. Takes effect
  // at the next open().
  enum class Presentation { Automatic, Texture, WindowSurface };
  void setPresentation(Presentation p) { _wantedPresentation = p; }
  // Texture or WindowSurface once a window is open.
  Presentation presentation() const { return _presentation; }
  // Whether presents wait for the display's refresh (and so pace the frames).
  bool pacedByDisplay() const { return _vsync; }
  // The pixels the window shows (0xAARRGGBB, row by row, the window's pixel size, which
  // `width` and `height` take when given), read back from the window surface or the
  // renderer; false when they cannot be read.
  bool readPresented(std::vector<uint32_t>& out, int* width = nullptr, int* height = nullptr) const;
  // Where the stage lies in the window's pixels, as the last present drew it.
  const WindowFit& windowFit() const { return _fit; }
  const Renderer& renderer() const { return _renderer; }
  SDL_Window* window() const { return _window; }

 private:
  double elapsedMs() const;
  // An SDL event's timestamp on the frame clock's time line (the same origin as elapsedMs).
  double eventTimeMs(Uint32 timestamp) const;
  // Whether the clock must tick every frame period rather than only when a call is due.
  bool wantsFrames() const;
  void handleEvent(const SDL_Event& e);
  void tick(double nowMs);
  // Draws the stage when anything changed (or `force`), uploads the new frame and shows it.
  void drawAndPresent(bool force = false);
  void present();
  // Hands the frame's rectangles `rects` (all of it when null) to the texture or the
  // window surface.
  void uploadFrame(const std::vector<IntRect>* rects = nullptr);
  // Picks the texture or the window surface for the new window; false when neither works.
  bool choosePresentation();
  bool copyToSurface(const std::vector<IntRect>* rects);
  // Scales the stage pixels shown in window rectangle `r` (inside the view) from the frame
  // into the window surface `to`, whose pixels are the frame's 32-bit words.
  void scaleToSurface(SDL_Surface* to, const SDL_Rect& r);
  // Fills the window surface's bars with the stage's background colour.
  void fillBars(SDL_Surface* to);
  // The renderer's output (texture) or the window surface's size, in pixels.
  std::pair<int, int> outputSize() const;
  void updateFit(int outputWidth, int outputHeight);
  void applyIcon();
  // Text input (and with it the input method) is on exactly while an input field has focus.
  void syncTextInput();
  void closeWindow();
  // The window's size as the window system has it (the X server's geometry); SDL's idea of
  // it where the window system cannot be asked.
  std::pair<int, int> realWindowSize() const;
  // The window has a new size: the input's mapping, the surface and the whole window follow.
  void windowSizeChanged();

  bool _videoStarted = false;
  SDL_Window* _window = nullptr;
  SDL_Renderer* _sdlRenderer = nullptr;
  SDL_Texture* _texture = nullptr;
  SDL_Surface* _frameSurface = nullptr;  // wraps the renderer's frame for blits
  const void* _frameSurfacePixels = nullptr;
  Presentation _wantedPresentation = Presentation::Automatic;
  Presentation _presentation = Presentation::Texture;
  bool _vsync = false;
  // What a child process found SDL's renderer to be: drawing in software, and what it is.
  std::optional<std::pair<bool, std::string>> _probed;
  std::vector<SDL_Rect> _shownRects;
  WindowFit _fit;
  // For each window column of the view, the frame column it shows.
  std::vector<int> _sourceColumns;
  // The window surface the last whole frame went into, and its size: another one (after a
  // resize) holds nothing yet.
  const SDL_Surface* _filledSurface = nullptr;
  int _filledWidth = 0, _filledHeight = 0;
  std::vector<uint32_t> _icon;
  int _iconWidth = 0, _iconHeight = 0;
  int _textureWidth = 0;
  int _textureHeight = 0;
  std::shared_ptr<Stage> _stage;
  std::unique_ptr<SdlInput> _input;
  Renderer _renderer;
  std::string _error;
  bool _quit = false;
  Uint64 _startTicks = 0;
  std::optional<SDL_Rect> _imeRect;
  uint64_t _ticksRun = 0;
  uint64_t _framesPresented = 0;
  LoopHooks _loopHooks;
  // The event a hook's wake pushes; 0 until the display is open.
  Uint32 _wakeEvent = 0;
};

}  // namespace platform
