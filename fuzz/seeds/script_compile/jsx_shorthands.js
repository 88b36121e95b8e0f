<input|text#i1(n1) disabled/>
