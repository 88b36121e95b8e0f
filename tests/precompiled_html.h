// The document, its elements, styles and view, for the test executables
// over the rendering core (see precompiled.h).
#pragma once
#include "precompiled.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/view.h"
