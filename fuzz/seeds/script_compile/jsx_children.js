var a = <div.a.b class="x" {...o} n={1} t=`x${y}` w=10px>
  a&amp;b&#65;&#x42; {x} <b @ key>t</b>
</div>;
