// The module's entry points for the page (vantrel.js), one a line: the
// program's start-up, its window procedure and its main loop's frame, each as
// a call the page makes on its own events.
#include <cstdint>

#include "frame_controller.h"
#include "web_platform.h"
#include "web_run.h"

extern "C" {

int32_t vt_open(int32_t width, int32_t height) { return OpenWebRun(width, height) ? 1 : 0; }
uint32_t* vt_screen() { return webScreen.pixels; }
void vt_load_demo() { LoadDemoPicture(); }
void vt_load_screen() { LoadScreenPicture(); }
void vt_start(int32_t attractorX, int32_t attractorY) { StartWebRun(attractorX, attractorY); }
// For scripts: where the attractor is, a canvas row from the bottom.
void vt_set_attractor(int32_t x, int32_t y) {
    scene.attractorX = x;
    scene.attractorY = y;
}
void vt_set_tick(uint32_t tick) { SetWebTick(tick); }
void vt_set_pointer(int32_t x, int32_t y) { SetWebPointer(x, y); }
void vt_key_down(uint32_t key) { OnKeyDown(key); }
void vt_button_down() { OnLeftButtonDown(); }
void vt_button_up() { OnLeftButtonUp(); }
void vt_frame() { RunFrame(WebWindowDC()); }
int32_t vt_quit_requests() { return WebQuitRequests(); }
int32_t vt_homing_frames() { return scene.homingFrames; }
int32_t vt_attractor_x() { return scene.attractorX; }
int32_t vt_attractor_y() { return scene.attractorY; }
uint32_t vt_screen_hash() { return WebScreenHash(); }

}
