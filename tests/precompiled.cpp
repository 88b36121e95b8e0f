// The translation unit the shared precompiled headers of the tests are
// built with (see ostrel_test_pch).
