// The column-mapping step for a CSV file whose header is not one we know: one line per
// column with its header, a choice of field and the values of the first rows.
import type { CsvRecord } from './csv';
import { targetLabels, type ColumnMap, type FieldTarget } from './csvLayouts';

interface ColumnMappingProps {
  records: readonly CsvRecord[];
  map: ColumnMap;
  onChange(map: ColumnMap): void;
}

const targets = Object.keys(targetLabels) as FieldTarget[];

export function ColumnMapping({ records, map, onChange }: ColumnMappingProps) {
  const [head, ...rows] = records;
  const samples = rows.slice(0, 3);
  return (
    <table className="tr-mapping">
      <thead>
        <tr>
          <th>文件中的列</th>
          <th>对应字段</th>
          <th>前几行</th>
        </tr>
      </thead>
      <tbody>
        {(head?.cells ?? []).map((header, i) => (
          <tr key={i}>
            <td>{header || `第 ${i + 1} 列`}</td>
            <td>
              <select
                aria-label={`“${header}”对应的字段`}
                value={map[i] ?? ''}
                onChange={(e) => {
                  const next = [...map];
                  next[i] = (e.target.value || null) as FieldTarget | null;
                  onChange(next);
                }}
              >
                <option value="">忽略</option>
                {targets.map((t) => (
                  <option key={t} value={t}>
                    {targetLabels[t]}
                  </option>
                ))}
              </select>
            </td>
            <td className="tr-samples">
              {samples
                .map((r) => r.cells[i] ?? '')
                .filter(Boolean)
                .join(' · ') || '—'}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
