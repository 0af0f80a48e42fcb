; acad.pat - the stand-in host's standard hatch patterns.
;
; Each pattern starts with "*NAME, description" and holds one line per
; family of parallel lines:
;
;   angle, x-origin, y-origin, delta-x, delta-y [, dash1, dash2, ...]
;
; angle in degrees; the origin is a point the first line passes through;
; each next line of the family is shifted delta-x along the line and
; delta-y across it.  Dashes: positive is drawn, negative is a gap, 0 is a
; dot.  All lengths are drawing units at pattern scale 1.
;
*ANGLE, Angle steel
0, 0,0, 0,.275, .2,-.075
90, 0,0, 0,.275, .2,-.075
*ANSI31, ANSI iron, brick, stone masonry
45, 0,0, 0,.125
*ANSI32, ANSI steel
45, 0,0, 0,.375
45, .176776695,0, 0,.375
*ANSI33, ANSI bronze, brass, copper
45, 0,0, 0,.25
45, .176776695,0, 0,.25, .125,-.0625
*ANSI34, ANSI plastic, rubber
45, 0,0, 0,.75
45, .176776695,0, 0,.75
45, .353553391,0, 0,.75
45, .530330086,0, 0,.75
*ANSI37, ANSI lead, zinc, magnesium, insulation
45, 0,0, 0,.125
135, 0,0, 0,.125
*ANSI38, ANSI aluminium
45, 0,0, 0,.125
135, 0,0, .25,.125, .3125,-.1875
*BRICK, Brick or masonry surface
0, 0,0, 0,.25
90, 0,0, 0,.5, .25,-.25
90, .25,0, 0,.5, -.25,.25
*CROSS, Rows of small crosses
0, 0,0, .25,.25, .125,-.375
90, .0625,-.0625, .25,.25, .125,-.375
*DASH, Dashed lines
0, 0,0, .125,.125, .125,-.125
*DOTS, Rows of dots
0, 0,0, .03125,.0625, 0,-.0625
*LINE, Parallel horizontal lines
0, 0,0, 0,.125
*NET, Horizontal and vertical grid
0, 0,0, 0,.125
90, 0,0, 0,.125
*NET3, Grid of lines at 0, 60 and 120 degrees
0, 0,0, 0,.125
60, 0,0, 0,.125
120, 0,0, 0,.125
*SQUARE, Small aligned squares
0, 0,0, 0,.125, .125,-.125
90, 0,0, 0,.125, .125,-.125
