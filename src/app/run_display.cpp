/*
 * Gives blank canvases: the map, the colour bar, and one graph every profile canvas shares.
 */
#include "app/run_display.h"

namespace tower {

Canvas& NullDisplay::canvas(CanvasId id) {
    switch (id) {
        case CanvasId::InputImage:
            return map_;
        case CanvasId::InputImageContrast:
            return bar_;
        default:
            return graph_;
    }
}

}  // namespace tower
