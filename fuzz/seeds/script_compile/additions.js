/*@ctx*/ var t = [foo: 1, 2], e = [bar:]; @"hi";
function f() { return [__FILE__, __DIR__, __FUNC__, __LINE__, 1e3, 10px, 10n]; }
