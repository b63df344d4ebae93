#include <emscripten.h>

#include "platform/render/canvas_frame.h"

// The bytes are shown straight from the WebAssembly memory: an ImageData over them is kept
// until the frame moves or the memory grows (which detaches the old view), so a present copies
// the frame once, into the canvas.
// clang-format off
EM_JS(void, cf_canvas_put, (const void* bytes, int w, int h), {
    var canvas = Module['canvas'];
    var put = Module['cfCanvasPut'];
    if (!put || put.canvas !== canvas || put.bytes !== bytes || put.w !== w || put.h !== h ||
        put.image.data.buffer !== HEAPU8.buffer) {
        var context = canvas.getContext('2d', {alpha: false});
        if (!context) return;
        var view = new Uint8ClampedArray(HEAPU8.buffer, bytes, w * h * 4);
        put = Module['cfCanvasPut'] = {canvas: canvas, context: context, bytes: bytes, w: w, h: h,
                                       image: new ImageData(view, w, h)};
    }
    put.context.putImageData(put.image, 0, 0);
});
// clang-format on

namespace cf {

void CanvasFrame::present() {
    if (!surface_) return;
    cf_canvas_put(canvasPixels().data(), surface_->w, surface_->h);
}

}  // namespace cf
