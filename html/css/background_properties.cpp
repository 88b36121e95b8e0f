// The handlers of the background and foreground layers, their gradients and
// image transformations, and the list marker properties.
#include "html/css/element_context.h"
#include "html/css/gradient.h"
#include "html/css/image_filters.h"
#include "html/css/image_layers.h"
#include "html/css/keyword_tables.h"
#include "html/css/property_apply.h"
#include "html/css/style.h"
#include "html/css/value_readers.h"

namespace html {

using V = tool::value;

namespace {

// The numbers must match the caller's ids and keep their order: set_background_property tests the
// ranges from BACKGROUND_ATTACHMENT to BACKGROUND_IMAGE_FRAME and from FOREGROUND to
// FOREGROUND_IMAGE_FRAME.
enum property_id : unsigned {
    BACKGROUND = 52,
    BACKGROUND_ATTACHMENT = 53,
    BACKGROUND_COLOR = 54,
    BACKGROUND_IMAGE = 55,
    BACKGROUND_POSITION = 56,
    BACKGROUND_POSITION_TOP = 57,
    BACKGROUND_POSITION_LEFT = 58,
    BACKGROUND_POSITION_RIGHT = 59,
    BACKGROUND_POSITION_BOTTOM = 60,
    BACKGROUND_REPEAT = 61,
    BACKGROUND_SIZE = 67,
    BACKGROUND_WIDTH = 68,
    BACKGROUND_HEIGHT = 69,
    BACKGROUND_CLIP = 70,
    BACKGROUND_IMAGE_FRAME = 71,
    LIST_STYLE = 104,
    LIST_STYLE_IMAGE = 105,
    LIST_STYLE_POSITION = 106,
    LIST_STYLE_TYPE = 107,
    LIST_MARKER_COLOR = 108,
    LIST_MARKER_SIZE = 109,
    LIST_MARKER_STYLE = 110,
    FOREGROUND = 186,
    FOREGROUND_IMAGE_FRAME = 200,
    FOREGROUND_IMAGE_CURSOR = 201,
    BACKGROUND_IMAGE_TRANSFORMATION = 220,
    FOREGROUND_IMAGE_TRANSFORMATION = 221,
    BACKGROUND_GRADIENT = 233,
    FOREGROUND_GRADIENT = 234,
};
// The foreground's longhands 187 to 200 mirror the background's 53 to 71
// without the offsets (62 to 66): 187 to 195 are 53 to 61, 196 to 200 are 67
// to 71.
constexpr unsigned FOREGROUND_COLOR = 188;
// Valid for 187 to 200 only. The first run is shifted by 134, so 189 becomes 55 (the image); the
// second is shifted by 129, so 198 becomes 69 (the height). Two shifts are needed because the
// foreground has no ids for the offsets.
unsigned background_twin(unsigned foreground_id) {
    return foreground_id <= 195 ? foreground_id - (187 - 53) : foreground_id - (196 - 67);
}

// Pattern K: the field takes what the keyword reader made of a cleared code.
template <typename F> void keyword(code_v& field, F read, const V& v) {
    // Reading into a fresh code means that nothing of the field's earlier value survives, even
    // when the reader does not know the keyword.
    code_v code;
    read(code, v);
    field = code;
}

// A gradient object handed in as a value is shared; another kind of object
// changes nothing; anything else is parsed.
void gradient_rule(tool::value_handle<gradient>& field, const V& v) {
    if (v.type() == V::T_RESOURCE) {
        // The cast gives null for an object that is no gradient, and the kind test refuses
        // gradients that are neither linear nor radial.
        auto* g = dynamic_cast<gradient*>(v.get_resource());
        if (g && (g->kind() == gradient::LINEAR || g->kind() == gradient::RADIAL)) field = g;
        // The return stands outside the test so that an unsuitable object leaves the field alone
        // and does not reach the parser below.
        return;
    }
    background_gradient(field, v);
}

// The longhands shared by both layers (ids of the background's).
bool layer_property(const element_context& ctx, rect_style::image_def& layer,
                    tool::value_handle<gradient>& grad, unsigned id, tool::slice<V> v) {
    switch (id) {
    case BACKGROUND_ATTACHMENT:
        background_image_attachment(layer.attachment, v[0]);
        return true;
    case BACKGROUND_IMAGE:
        // A gradient given as the image is the layer's gradient, as in the shorthand.
        if (!crack_image_value(ctx.pdoc(), layer.image, v[0])) background_gradient(grad, v[0]);
        return true;
    case BACKGROUND_POSITION:
        crack_image_positions(layer, v);
        return true;
    case BACKGROUND_POSITION_TOP:
        image_position(layer.top, v[0]);
        return true;
    case BACKGROUND_POSITION_LEFT:
        image_position(layer.left, v[0]);
        return true;
    case BACKGROUND_POSITION_RIGHT:
        image_position(layer.right, v[0]);
        return true;
    case BACKGROUND_POSITION_BOTTOM:
        image_position(layer.bottom, v[0]);
        return true;
    case BACKGROUND_REPEAT:
        layer.repeat.set(v);
        return true;
    case BACKGROUND_SIZE:
        area_size_value(layer.width, layer.height, v);
        return true;
    case BACKGROUND_WIDTH:
    case BACKGROUND_HEIGHT: {
        // The reader writes two dimensions. The scratch one takes the dimension that was not asked
        // for, so setting the width leaves layer.height alone, and the other way round.
        size_v scratch;
        area_size_value(id == BACKGROUND_WIDTH ? layer.width : layer.height, scratch, v);
        return true;
    }
    case BACKGROUND_CLIP:
        keyword(layer.clip, background_clip_from_value, v[0]);
        return true;
    case BACKGROUND_IMAGE_FRAME:
        image_frame_no_value(layer.frame, v[0]);
        return true;
    default:
        return false; // the offsets and the blend modes are not applied
    }
}

} // namespace

bool set_background_property(const element_context& ctx, style& st, unsigned id, tool::slice<V> v,
                             style_bag*) {
    // An empty list changes nothing and counts as handled, whatever the id. It also guards the
    // v[0] reads below.
    if (v.length == 0) return true;
    switch (id) {
    case BACKGROUND:
        // The right and bottom offsets are cleared before the shorthand is read, so those of an
        // earlier declaration do not carry over into the new background.
        st.background.right.clear();
        st.background.bottom.clear();
        background(ctx, st, v);
        return true;
    case BACKGROUND_COLOR:
        read_color(st.background_color, v[0]);
        // Exactly four colours also make a gradient with one colour for each corner, while the
        // first stays the plain background colour. With two or three values the first is used and
        // the rest are ignored.
        if (v.length == 4) {
            gool::color_v corners[4];
            for (int i = 0; i < 4; ++i) read_color(corners[i], v[i]);
            four_color_gradient(st.background_gradient, corners);
        }
        return true;
    case LIST_STYLE:
        list_style(ctx, &st, v);
        return true;
    case LIST_STYLE_IMAGE:
        // The result is not used: unlike the layer images, a value that is no image has no
        // gradient to fall back on.
        crack_image_value(ctx.pdoc(), st.list_style_image, v[0]);
        return true;
    case LIST_STYLE_POSITION:
        keyword(st.list_style_position, list_style_position_from_value, v[0]);
        return true;
    case LIST_STYLE_TYPE:
        keyword(st.list_style_type, list_style_type_from_value, v[0]);
        return true;
    case LIST_MARKER_COLOR:
        read_color(st.list_marker_color, v[0]);
        return true;
    case LIST_MARKER_SIZE:
        st.list_marker_size.set(v[0], size_v::AS_DIP);
        return true;
    case LIST_MARKER_STYLE:
        keyword(st.list_marker_style, border_style_from_value, v[0]);
        return true;
    case FOREGROUND:
        st.foreground.right.clear();
        st.foreground.bottom.clear();
        foreground(ctx, st, v);
        return true;
    // The colour has to be taken here. Its id 188 lies inside the foreground range tested below,
    // but the twin, 54, is unknown to layer_property, which would answer false.
    case FOREGROUND_COLOR:
        read_color(st.foreground_color, v[0]);
        return true;
    case FOREGROUND_IMAGE_CURSOR:
        cursor_value(ctx, st.foreground_image_cursor, v);
        return true;
    case BACKGROUND_IMAGE_TRANSFORMATION:
        image_transformation(&st, st.background, v);
        return true;
    case FOREGROUND_IMAGE_TRANSFORMATION:
        image_transformation(&st, st.foreground, v);
        return true;
    case BACKGROUND_GRADIENT:
        gradient_rule(st.background_gradient, v[0]);
        return true;
    case FOREGROUND_GRADIENT:
        gradient_rule(st.foreground_gradient, v[0]);
        return true;
    default:
        break;
    }
    // The range also covers the offsets 62 to 66, for which layer_property answers false.
    if (id >= BACKGROUND_ATTACHMENT && id <= BACKGROUND_IMAGE_FRAME)
        return layer_property(ctx, st.background, st.background_gradient, id, v);
    // The shorthand itself was handled in the switch, so the range starts one past it, at the
    // lowest id background_twin accepts. For example, 195 becomes 61 and sets the repeat of the
    // foreground layer.
    if (id > FOREGROUND && id <= FOREGROUND_IMAGE_FRAME)
        return layer_property(ctx, st.foreground, st.foreground_gradient, background_twin(id), v);
    return false;
}

} // namespace html
