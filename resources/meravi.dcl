// meravi.dcl - the dialogs of the MERAVI command: "meravi" (plot file and
// scale), "hpgl" (roughness of HPGL lines) and "pcl" (printer file pages,
// fills, raster, colours and font).  The tile keys are the program's; the
// layout is free.

meravi_edit : edit_box {
    edit_width = 12;
    fixed_width = true;
}

meravi : dialog {
    label = "Meravi - Import Plot / Print File";
    initial_focus = "filename";
    : boxed_column {
        label = "Plot File";
        : row {
            : edit_box {
                key = "filename";
                label = "&File:";
                edit_width = 40;
                edit_limit = 255;
            }
            : button {
                key = "filebutton";
                label = "&Browse...";
                mnemonic = "B";
                fixed_width = true;
            }
        }
        : meravi_edit {
            key = "scale";
            label = "&Scale: 1 =";
            mnemonic = "S";
            edit_limit = 31;
        }
    }
    : row {
        : button {
            key = "hpgl_settings";
            label = "&HPGL Settings...";
            mnemonic = "H";
        }
        : button {
            key = "pcl_settings";
            label = "&PCL Settings...";
            mnemonic = "P";
        }
    }
    spacer;
    ok_cancel_help_errtile;
}

hpgl : dialog {
    label = "HPGL Settings";
    initial_focus = "slop";
    : boxed_column {
        label = "Hand-Drawn Look";
        : meravi_edit {
            key = "slop";
            label = "S&lop:";
            mnemonic = "l";
            edit_limit = 31;
        }
        : meravi_edit {
            key = "jiggle";
            label = "&Jiggle:";
            mnemonic = "J";
            edit_limit = 31;
        }
    }
    : boxed_column {
        label = "Scaling";
        : toggle {
            key = "user_units";
            label = "One &user unit is one plotted inch";
            mnemonic = "u";
        }
    }
    : boxed_column {
        label = "Output";
        : toggle {
            key = "solid_fills";
            label = "S&olid fills as solids";
            mnemonic = "o";
        }
        : toggle {
            key = "join_lines";
            label = "Joi&n lines into polylines";
            mnemonic = "n";
        }
        : toggle {
            key = "hpgl_linetype_names";
            label = "Line &types named HPGL_LT...";
            mnemonic = "t";
        }
    }
    spacer;
    ok_cancel_help_errtile;
}

pcl : dialog {
    label = "PCL Settings";
    initial_focus = "starting_page";
    : boxed_column {
        label = "Pages";
        : row {
            : meravi_edit {
                key = "starting_page";
                label = "&Starting page:";
                edit_width = 4;
                edit_limit = 5;
            }
            : meravi_edit {
                key = "ending_page";
                label = "&Ending page:";
                edit_width = 4;
                edit_limit = 5;
            }
        }
        : radio_row {
            key = "page_layout";
            : radio_button {
                key = "page_horiz";
                label = "Side by side";
                value = "1";
            }
            : radio_button {
                key = "page_vert";
                label = "Stacked";
            }
        }
    }
    : boxed_column {
        label = "Output";
        : meravi_edit {
            key = "solid_threshold";
            label = "Solid &threshold (%):";
            edit_width = 4;
            edit_limit = 5;
        }
        : toggle {
            key = "raster_mode";
            label = "&Raster images";
        }
        : boxed_radio_row {
            key = "trace";
            label = "Trace raster images";
            : radio_button {
                key = "trace_off";
                label = "No";
                value = "1";
            }
            : radio_button {
                key = "trace_outline";
                label = "&Outlines";
            }
            : radio_button {
                key = "trace_centreline";
                label = "Ce&ntrelines";
            }
            : radio_button {
                key = "trace_auto";
                label = "&Both";
            }
        }
        : row {
            : meravi_edit {
                key = "trace_despeckle";
                label = "&Despeckle (dots):";
                edit_width = 5;
                edit_limit = 6;
            }
            : meravi_edit {
                key = "trace_width";
                label = "Stroke &width (dots):";
                edit_width = 5;
                edit_limit = 10;
            }
        }
        : toggle {
            key = "replace_styles";
            label = "Re&place styles";
        }
        : meravi_edit {
            key = "line_width";
            label = "&Line width:";
            edit_limit = 31;
        }
        : meravi_edit {
            key = "trans_color";
            label = "White fill &colour:";
            edit_width = 4;
            edit_limit = 5;
        }
        : edit_box {
            key = "default_style";
            label = "Default &font:";
            edit_width = 16;
            edit_limit = 30;
            alignment = left;
        }
    }
    spacer;
    ok_cancel_help_errtile;
}
