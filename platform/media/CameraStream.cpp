/*
 * Runs a camera pipeline and hands its pictures from GStreamer's streaming thread to the UI
 * thread. start() fills the pool and plays; onSample() then passes samples to frameArrived(),
 * which scales them with coverScale() and posts them for takeFrame(). Errors and the end of the
 * stream take a second path, from onBus() through ended() to takeEnd(). _mutex guards what both
 * threads touch; _pipeline and _shown lie outside it, so start(), stop() and takeFrame() belong on
 * one thread.
 */
#include "platform/media/CameraStream.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <pixman.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <utility>

#include "platform/io/FileWrite.h"

namespace platform {

namespace {

// From three free slots, one frame leaves 2 free and 1 in the mailbox, and takeFrame() moves that
// one to _shown. The next frame leaves 1 free; the one after takes this last slot but returns the
// unseen one from the mailbox.
constexpr int kPoolSize = 3;

int64_t steadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Scales `src` (BGRx) to cover `dst` (ARGB32 rows, made opaque): the smaller scale that
// fills both sides, centred, bilinear.
void coverScale(const uint8_t* src, int sw, int sh, int sstride, uint32_t* dst, int dw, int dh,
                int drowPixels) {
  pixman_image_t* from = pixman_image_create_bits(
      PIXMAN_x8r8g8b8, sw, sh, reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(src)), sstride);
  pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, dst, drowPixels * 4);
  if (from && to) {
    // For 640x480 into 400x400 the ratios are 0.625 and 0.833. The larger one shows a 480x480 part
    // of the source, with ox = (640 - 480) / 2 = 80 and oy = 0.
    const double scale = std::max(static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
    // Destination pixel (x, y) samples the source at (x / scale + ox, y / scale + oy).
    const double ox = (sw - dw / scale) / 2, oy = (sh - dh / scale) / 2;
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(1 / scale);
    t.matrix[1][1] = pixman_double_to_fixed(1 / scale);
    t.matrix[0][2] = pixman_double_to_fixed(ox);
    t.matrix[1][2] = pixman_double_to_fixed(oy);
    pixman_image_set_transform(from, &t);
    pixman_image_set_filter(from, scale == 1 ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
                            nullptr, 0);
    // Bilinear samples at the border reach past the source. Padding repeats the edge pixel there;
    // without it transparent black would blend in and the result would not be opaque.
    pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, dw, dh);
  }
  if (from) pixman_image_unref(from);
  if (to) pixman_image_unref(to);
}

}  // namespace

bool ensureGstreamer() {
  static const bool ok = [] {
    GError* error = nullptr;
    const bool inited = gst_init_check(nullptr, nullptr, &error);
    if (error) g_error_free(error);
    return inited;
  }();
  return ok;
}

CameraFrame::~CameraFrame() {
  if (sample) gst_sample_unref(sample);
}

std::string writeFrameJpeg(const CameraFrame& frame, const std::filesystem::path& file,
                           int quality) {
  GstBuffer* buffer = frame.sample ? gst_sample_get_buffer(frame.sample) : nullptr;
  if (!buffer) return "the frame has no pixels";
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return "the frame cannot be read";
  std::string error;
  tjhandle tj = tjInitCompress();
  // Given a null pointer and size 0, TurboJPEG allocates the output itself, so it is released with
  // tjFree, also after a failed compression.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  if (!tj) {
    error = "no JPEG compressor";
  } else if (tjCompress2(tj, map.data, frame.width, frame.stride, frame.height, TJPF_BGRX, &jpeg,
                         &size, TJSAMP_420, quality, TJFLAG_ACCURATEDCT) != 0) {
    error = std::string("JPEG compression failed: ") + tjGetErrorStr2(tj);
  } else if (!writeFileAtomically(file, std::span<const uint8_t>(jpeg, size),
                                  MissingFolders::Create)) {
    error = "the shot could not be written to " + file.string();
  }
  if (jpeg) tjFree(jpeg);
  if (tj) tjDestroy(tj);
  gst_buffer_unmap(buffer, &map);
  return error;
}

// At least 1 x 1: a size of 0 x 0 would make the scale in coverScale() 0, and 1 / scale a division
// by zero.
CameraStream::CameraStream(int previewWidth, int previewHeight)
    : _previewWidth(std::max(1, previewWidth)), _previewHeight(std::max(1, previewHeight)) {}

CameraStream::~CameraStream() {
  stop();
}

bool CameraStream::start(const std::string& sourceDescription, std::string& error) {
  if (!ensureGstreamer()) {
    error = "GStreamer cannot be initialised";
    return false;
  }
  GError* parseError = nullptr;
  // TRUE asks for ghost pads on the bin's unlinked pads; without them the bin could not be linked
  // to videoconvert.
  GstElement* source = gst_parse_bin_from_description(sourceDescription.c_str(), TRUE, &parseError);
  if (!source) {
    error = parseError ? parseError->message : "the camera source cannot be made";
    if (parseError) g_error_free(parseError);
    return false;
  }
  if (parseError) g_error_free(parseError);
  return start(source, error);
}

// `error` must come in empty, because its content decides at the end whether the start failed. The
// source is released on failure too, so the caller must not use it again.
bool CameraStream::start(GstElement* source, std::string& error) {
  stop();
  if (!source) {
    error = "no camera source";
    return false;
  }
  gst_object_ref_sink(source);
  GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  // Turns the picture the way the camera says it is held (a phone's sensor lies sideways).
  GstElement* flip = gst_element_factory_make("videoflip", nullptr);
  if (!convert || !sink) {
    error = "GStreamer's videoconvert or appsink is missing";
    for (GstElement* e : {convert, sink, flip})
      if (e) gst_object_unref(gst_object_ref_sink(e));
    gst_object_unref(source);
    return false;
  }
  if (flip) gst_util_set_object_arg(G_OBJECT(flip), "video-direction", "auto");

  {
    std::lock_guard lock(_mutex);
    _free.clear();
    _mailbox.reset();
    _end.reset();
    _endTaken = false;
    _dropped = 0;
    for (int i = 0; i < kPoolSize; ++i) {
      Slot slot;
      slot.preview = PixelBuffer::create(_previewWidth, _previewHeight, false, 0xFF000000);
      slot.pixels = slot.preview->data();
      slot.rowPixels = slot.preview->rowPixels();
      _free.push_back(std::move(slot));
    }
  }
  _shown.reset();

  _pipeline = gst_pipeline_new("camera");
  GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx");
  // max-buffers and drop keep just the newest sample in the sink, sync off delivers it without
  // waiting for its timestamp, and new-sample is not sent unless emit-signals is on.
  g_object_set(sink, "caps", caps, "max-buffers", 1, "drop", TRUE, "sync", FALSE, "emit-signals",
               TRUE, nullptr);
  gst_caps_unref(caps);
  g_signal_connect(sink, "new-sample", G_CALLBACK(&CameraStream::onSample), this);
  gst_bin_add_many(GST_BIN(_pipeline), source, convert, sink, nullptr);
  bool linked = false;
  if (flip) {
    gst_bin_add(GST_BIN(_pipeline), flip);
    linked = gst_element_link_many(source, convert, flip, sink, nullptr);
  } else {
    linked = gst_element_link_many(source, convert, sink, nullptr);
  }
  gst_object_unref(source);  // the bin holds it now
  GstBus* bus = gst_element_get_bus(_pipeline);
  // Installed before PLAYING, so that an error posted during the state change can already be in
  // _end when it is read below.
  gst_bus_set_sync_handler(bus, &CameraStream::onBus, this, nullptr);
  gst_object_unref(bus);
  if (!linked) {
    error = "the camera source gives no video";
    stop();
    return false;
  }
  if (gst_element_set_state(_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    // The reason goes out through `error` and leaves _end, so takeEnd() does not tell it again.
    // The lock ends with this block because stop() locks the same mutex.
    std::lock_guard lock(_mutex);
    error = _end.value_or("the camera cannot be started");
    _end.reset();
  }
  if (!error.empty()) {
    stop();
    return false;
  }
  return true;
}

// Must not run on the streaming thread or with _mutex held: the state change waits for that
// thread, which may be waiting for the mutex in frameArrived(). _shown, _end and _dropped keep
// their values until the next start().
void CameraStream::stop() {
  if (!_pipeline) return;
  // Waits for the streaming thread: no callback runs after this.
  gst_element_set_state(_pipeline, GST_STATE_NULL);
  GstBus* bus = gst_element_get_bus(_pipeline);
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  gst_object_unref(_pipeline);
  _pipeline = nullptr;
  std::lock_guard lock(_mutex);
  _mailbox.reset();
  _free.clear();
}

GstFlowReturn CameraStream::onSample(GstElement* sink, gpointer self) {
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
  if (!sample) return GST_FLOW_OK;
  static_cast<CameraStream*>(self)->frameArrived(sample);
  return GST_FLOW_OK;
}

// Takes over the caller's reference: the frame owns the sample from its first lines, so the early
// returns release it.
void CameraStream::frameArrived(GstSample* sample) {
  auto frame = std::make_shared<CameraFrame>();
  frame->sample = sample;
  GstVideoInfo info;
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return;
  frame->width = GST_VIDEO_INFO_WIDTH(&info);
  frame->height = GST_VIDEO_INFO_HEIGHT(&info);
  frame->stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
  if (frame->width <= 0 || frame->height <= 0) return;

  Slot slot;
  {
    std::lock_guard lock(_mutex);
    if (_free.empty()) return;  // cannot be: three buffers, at most two elsewhere
    slot = std::move(_free.back());
    _free.pop_back();
  }
  // The scaling runs between the two locked sections, on a slot that is in neither the pool nor
  // the mailbox, so takeFrame() does not wait for it.
  const int64_t arrived = steadyUs();
  GstMapInfo map;
  if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    coverScale(map.data, frame->width, frame->height, frame->stride, slot.pixels, _previewWidth,
               _previewHeight, slot.rowPixels);
    gst_buffer_unmap(buffer, &map);
  }
  slot.frame = std::move(frame);
  slot.arrivedUs = arrived;
  {
    std::lock_guard lock(_mutex);
    if (_mailbox) {
      ++_dropped;
      _mailbox->frame.reset();
      _free.push_back(std::move(*_mailbox));
    }
    _mailbox = std::move(slot);
  }
  _news.notify_all();
}

GstBusSyncReply CameraStream::onBus(GstBus*, GstMessage* message, gpointer self) {
  auto* stream = static_cast<CameraStream*>(self);
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
      GError* error = nullptr;
      gchar* debug = nullptr;
      gst_message_parse_error(message, &error, &debug);
      stream->ended(error && error->message ? error->message : "the camera failed");
      if (error) g_error_free(error);
      g_free(debug);
      break;
    }
    case GST_MESSAGE_EOS:
      stream->ended("the camera stopped sending pictures");
      break;
    default:
      break;
  }
  // Nobody pops this bus: everything it needs is taken here.
  gst_message_unref(message);
  return GST_BUS_DROP;
}

void CameraStream::ended(std::string why) {
  {
    std::lock_guard lock(_mutex);
    if (_end) return;  // the first reason counts
    _end = std::move(why);
  }
  _news.notify_all();
}

// The slot shown before goes back to the pool here, so a preview buffer from an earlier call may
// be overwritten from now on. A full frame the caller kept stays valid through its shared pointer.
std::optional<CameraStream::Taken> CameraStream::takeFrame() {
  std::optional<Slot> next;
  {
    std::lock_guard lock(_mutex);
    if (!_mailbox) return std::nullopt;
    next = std::move(_mailbox);
    // A moved-from optional still holds a value; without the reset the emptied slot would pass for
    // a new frame.
    _mailbox.reset();
    if (_shown) {
      _shown->frame.reset();
      _free.push_back(std::move(*_shown));
    }
  }
  _shown = std::move(next);
  _shownArrivedUs = _shown->arrivedUs;
  _shown->preview->markModified();
  return Taken{_shown->preview, _shown->frame};
}

// _end stays set after it is told, so ended() ignores later reasons until the next start().
std::optional<std::string> CameraStream::takeEnd() {
  std::lock_guard lock(_mutex);
  if (!_end || _endTaken) return std::nullopt;
  _endTaken = true;
  return _end;
}

// The condition is checked before sleeping, so news already there is answered at once. An end that
// was already taken does not count as news.
bool CameraStream::waitForNews(double ms) {
  std::unique_lock lock(_mutex);
  return _news.wait_for(lock, std::chrono::duration<double, std::milli>(ms),
                        [this] { return _mailbox.has_value() || (_end && !_endTaken); });
}

bool CameraStream::waitForEnd(double ms) {
  std::unique_lock lock(_mutex);
  return _news.wait_for(lock, std::chrono::duration<double, std::milli>(ms),
                        [this] { return _end && !_endTaken; });
}

uint64_t CameraStream::droppedFrames() const {
  std::lock_guard lock(_mutex);
  return _dropped;
}

}  // namespace platform
