/*
 * Each macro line pairs a chart type with its base class for the class information, e.g.
 * TChartDepthAxis under TChartAxis and TChartSeries under TCustomChartSeries.
 */
#include "platform/teechart/chart.h"

KST_VCL_CLASS_INFO(TChartAxisTitle, TPersistent)
KST_VCL_CLASS_INFO(TChartAxis, TPersistent)
KST_VCL_CLASS_INFO(TChartDepthAxis, TChartAxis)
KST_VCL_CLASS_INFO(TChartTitle, TPersistent)
KST_VCL_CLASS_INFO(TChartLegend, TPersistent)
KST_VCL_CLASS_INFO(TChart, TWinControl)
KST_VCL_CLASS_INFO(TChartValueList, TPersistent)
KST_VCL_CLASS_INFO(TCustomChartSeries, TComponent)
KST_VCL_CLASS_INFO(TChartSeries, TCustomChartSeries)
