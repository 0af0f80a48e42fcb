E%0BIN;SP1;PW0.35;PE<OÞOÞgÎ¿¿hÎhÎ¿;
PE:Â=_ýo\ÀGÂGÂ;PE>Ã<?Ä?Éßà;PE7<GeGeDbKc=sG`;%0AE