#pragma once
// The layout of the look-up grids: code and other short columns as wide as their
// contents, the description column taking the rest of the width, one line per row
// (text that does not fit is elided at the right, never wrapped). Call it after every
// change of the grid's columns; row changes and resizing keep the layout by themselves.

class QTableView;

void AjustaGradeConsulta(QTableView *grade, int colunaDescricao);
